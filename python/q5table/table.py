# SPDX-License-Identifier: MIT
"""The :class:`Table`: the scanning table and the instrument in its head, from Python."""

from __future__ import annotations

import contextlib
import ctypes
import enum
import math
import weakref
from typing import (
    Any, Callable, Dict, Iterable, Iterator, List, Optional, Sequence, Tuple, Union
)

from . import _library
from ._library import DeviceMessageHandler, ErrorHandler, PathLike
from .errors import CalibrationError, ChartError, ErrorCode, make_error
from .options import OptionKey, parse_option_list
from .samples import WAVELENGTHS, Position, Sample

OptionValue = Union[str, bytes, bool, int, float]
Point = Sequence[float]


class Unit(enum.IntEnum):
    """The codes of the position units that the library keeps in its property 5030 (the C
    header's Q5Unit)."""

    MILLIMETRE = 0
    TABLE = 1
    INCH = 2


UNITS: Dict[str, int] = {
    "mm": Unit.MILLIMETRE.value,
    "table": Unit.TABLE.value,
    "in": Unit.INCH.value,
}
"""The position units by name: millimetres, table units (tenths of a millimetre), inches,
with their :class:`Unit` codes."""

_UNIT_PROPERTY = "5030"
_FOIL = "Q5TEnableElectrostaticFoil"
_FOIL_BUTTON = "Q5TEnableElectrostaticFoilButton"
_RESET_VALUES = ("All", "Q5TAll")

DIRT_RETRIES = 2
"""Calibrations after the first that :meth:`Table.calibrate` gives a failed dirt check, as
``q5t calibrate`` and the chart library do."""
# The driver's message for a failed dirt check (Q5_MESSAGE_WHITE_BASE_DIRTY), and the
# table's properties of the check: the dE it measured and its threshold.
_WHITE_BASE_DIRTY = "White base is dirty."
_DIRT_MEASURED = b"5045"
_DIRT_THRESHOLD = b"5044"

# The colour options under which the instrument reports CIELAB D50, 2 degree observer.
_LAB_OPTIONS = (
    ("ColorSpaceDescription.Type", "CIELab"),
    ("Colorimetric.Illumination", "D50"),
    ("Colorimetric.Observer", "TwoDegree"),
)


class ChartRow:
    """One row of a chart to read: the scan line from inside its first patch to inside its
    last, and optionally the number of patches it holds."""

    __slots__ = ("start", "end", "patches")

    def __init__(self, start: Point, end: Point, patches: Optional[int] = None):
        self.start = _point(start, "start")
        self.end = _point(end, "end")
        if patches is not None and (
            isinstance(patches, bool) or int(patches) != patches or patches < 1
        ):
            raise ValueError("patches must be a positive whole number, not %r" % (patches,))
        self.patches = None if patches is None else int(patches)

    def __repr__(self) -> str:
        return "ChartRow(start=%r, end=%r, patches=%r)" % (self.start, self.end, self.patches)


class Table:
    """The table with the instrument in its head, driven through the q5table library.

    The library holds one process-wide state, so at most one open :class:`Table` exists per
    library file. The table itself is reached on the first call that needs it. Closing the
    table (or leaving its ``with`` block) resets the library to its freshly loaded state:
    the table is released (motors, foil) and the link closed, the instrument SDK unloaded.

    Every call whose code is not 0 raises a :class:`~q5table.errors.Q5Error` of the class
    for that code. Calls from several threads take turns.

    Args:
        library: the library to load: a path (a relative one from the current folder), or a
            bare file name for the system's library search; by default the environment
            variable ``Q5TABLE_LIBRARY`` (read the same way, a relative path from the folder
            current at import), else where the installation put it, the system's search and
            beside the package.
    """

    def __init__(self, library: Optional[PathLike] = None) -> None:
        self._closed = True
        binding = _library.load(library)
        with binding.lock:
            owner = binding.owner() if binding.owner is not None else None
            if owner is not None and not owner.closed:
                raise RuntimeError(
                    "%s is already open in another Table; close that one first" % binding.path
                )
            binding.owner = weakref.ref(self)
            self._binding = binding
            self._closed = False
            try:
                self._install_handlers("Q5_RegisterErrorHandler")
            except BaseException:
                self._closed = True
                binding.owner = None
                raise

    # -- lifetime ---------------------------------------------------------------------------

    @property
    def library_path(self) -> str:
        """The path of the loaded library."""
        return self._binding.path

    @property
    def closed(self) -> bool:
        """True once :meth:`close` ran."""
        return self._closed

    def close(self) -> None:
        """Resets the library as its option "Reset" with "All" does. Closing twice is harmless."""
        if self._closed:
            return
        binding = self._binding
        with binding.lock:
            self._closed = True
            binding.error_handler = None
            binding.device_message_handler = None
            binding.owner = None
            code, outcome = binding.call("Q5_SetOption", b"Reset", b"All")
            self._raise_for("Q5_SetOption", code, outcome)

    def __enter__(self) -> "Table":
        self._ensure_open()
        return self

    def __exit__(self, *exc_info: Any) -> None:
        self.close()

    def __del__(self) -> None:
        if not getattr(self, "_closed", True):
            with contextlib.suppress(Exception):
                self.close()

    def __repr__(self) -> str:
        state = "closed" if self._closed else "open"
        return "<q5table.Table %s %s>" % (
            state,
            getattr(self, "_binding", None) and self._binding.path,
        )

    # -- handlers ---------------------------------------------------------------------------

    @property
    def error_handler(self) -> Optional[ErrorHandler]:
        """Called inside every failing call with the export's name, the code and the message,
        before the call raises. An exception it raises comes out of the failing method (the
        :class:`Q5Error` as its cause) once the library has returned; it never unwinds
        through the library. The handler must not call the table."""
        return self._binding.error_handler if not self._closed else None

    @error_handler.setter
    def error_handler(self, handler: Optional[ErrorHandler]) -> None:
        self._binding.error_handler = self._checked_handler(handler, "the error handler")

    @property
    def device_message_handler(self) -> Optional[DeviceMessageHandler]:
        """Called when the instrument SDK reports a device message, with its number and text;
        the int it returns (0 for None) goes back to the instrument SDK. It may run on the
        instrument SDK's thread. An exception it raises during a call on this thread comes out
        of that call; one raised elsewhere is logged on the "q5table" logger. Either way the
        instrument SDK sees 0."""
        return self._binding.device_message_handler if not self._closed else None

    @device_message_handler.setter
    def device_message_handler(self, handler: Optional[DeviceMessageHandler]) -> None:
        self._binding.device_message_handler = self._checked_handler(
            handler, "the device-message handler"
        )

    def _checked_handler(self, handler: Any, what: str) -> Any:
        self._ensure_open()
        if handler is not None and not callable(handler):
            raise TypeError("%s must be callable or None" % what)
        return handler

    # -- options ----------------------------------------------------------------------------

    def option(self, key: Union[str, bytes]) -> str:
        """The value of an option of the table ("Q5T..." keys, the numeric keys of the
        table's properties), of the library, or of the instrument SDK."""
        data = _library.encode_text(key, "key")
        text, outcome = self._call("Q5_GetOption", data)
        if outcome.failure is not None and not text:
            self._raise_for("Q5_GetOption", outcome.failure[1], outcome)
        self._raise_for("Q5_GetOption", 0, outcome)
        return _library.decode_text(text)

    def option_list(self) -> List[OptionKey]:
        """Every key the library answers, and the instrument SDK's keys it passes on and
        relies on, with its owner, access, the form of its value and its meaning, as the
        library lists them (its option "Q5TOptionList"). Touches neither the table nor the
        instrument SDK."""
        return parse_option_list(self.option("Q5TOptionList"))

    def set_option(self, key: Union[str, bytes], value: OptionValue) -> None:
        """Sets an option. Booleans become "yes" / "no", numbers their decimal text.

        Setting "Reset" to "All" resets the library, as :meth:`close` does, but the table
        stays open: its handlers stay installed and the next call reopens what it needs.
        """
        data = _library.encode_text(key, "key")
        text = _library.encode_text(_option_text(value), "value")
        with self._binding.lock:
            code, outcome = self._call("Q5_SetOption", data, text)
            self._raise_for("Q5_SetOption", code, outcome)
            if data == b"Reset" and text.decode("latin-1") in _RESET_VALUES:
                self._install_handlers("Q5_SetOption")

    @property
    def unit(self) -> str:
        """The unit of every position: "mm", "in" or "table" (tenths of a millimetre)."""
        text = self.option(_UNIT_PROPERTY).strip()
        for name, code in UNITS.items():
            if text == str(code):
                return name
        raise ValueError("the table's unit code %r is none of %s" % (text, ", ".join(UNITS)))

    @unit.setter
    def unit(self, unit: str) -> None:
        if unit not in UNITS:
            raise ValueError("unit must be one of %s, not %r" % (", ".join(UNITS), unit))
        self.set_option(_UNIT_PROPERTY, UNITS[unit])

    @property
    def foil(self) -> bool:
        """Whether the electrostatic foil holds the sheet down."""
        return self.option(_FOIL) == "yes"

    @foil.setter
    def foil(self, on: bool) -> None:
        self.set_option(_FOIL, bool(on))

    @property
    def foil_button(self) -> bool:
        """Whether the table's foil button is enabled."""
        return self.option(_FOIL_BUTTON) == "yes"

    @foil_button.setter
    def foil_button(self, on: bool) -> None:
        self.set_option(_FOIL_BUTTON, bool(on))

    def info(self) -> Dict[str, str]:
        """What the library, the table and the instrument in its head say about themselves.
        Opens the table."""
        info = {"library": self.library_path}
        for name, key in (
            ("version", "Q5TVersion"),
            ("device_type", "Q5TDeviceType"),
            ("connected", "Q5TConnection"),
            ("firmware", "Q5TFirmwareVersion"),
            ("table_serial", "Q5TSerialNumber"),
            ("instrument_serial", "Q5TQ5SerialNumber"),
            ("max_speed", "Q5TMaxSpeed"),
            ("last_white_base_transfer", "Q5TLastWhiteBaseTransferTime"),
        ):
            info[name] = self.option(key).strip()
        info["unit"] = self.unit
        return info

    # -- motion -----------------------------------------------------------------------------

    def home(self) -> None:
        """Homes the head on the white tile."""
        self._check("Q5_GoToHomePosition")

    def move(self, x: float, y: float) -> None:
        """Moves the head to (x, y) in :attr:`unit`. The library homes the head instead when
        the target lies within half a table unit of the origin on both axes."""
        self._check("Q5_SetPosition", float(x), float(y))

    @property
    def position(self) -> Position:
        """Where the head is, in :attr:`unit`."""
        x, y = ctypes.c_float(), ctypes.c_float()
        self._check("Q5_GetPosition", ctypes.byref(x), ctypes.byref(y))
        return Position(x.value, y.value)

    # -- measuring --------------------------------------------------------------------------

    def calibrate(self, on_retry: Optional[Callable[[int, str], Any]] = None) -> None:
        """Calibrates the instrument: on the table's white tile when it sits in the head.

        The dirt check compares two single readings of the tile, so an instrument whose
        readings scatter fails it now and then on a clean tile: a failed dirt check ("White
        base is dirty.") is tried again :data:`DIRT_RETRIES` times, as ``q5t calibrate``
        does; every other failure is raised at once. `on_retry(attempt, text)` hears each
        new try (attempt 1, then 2) with the text q5t prints ("the dirt check failed (the
        white tile read 0.31 dE apart at two places, more than 0.20 dE): calibrating again
        (2 of 3)").

        Raises:
            CalibrationError: after the last failed dirt check with its ``meaning``: the tile
                read differently at two places by more than the threshold (clean it, or the
                instrument scatters more than the threshold allows).
        """
        if on_retry is not None and not callable(on_retry):
            raise TypeError("on_retry must be callable or None")
        with self._binding.lock:
            for attempt in range(DIRT_RETRIES + 1):
                code, outcome = self._call("Q5_Calibrate")
                try:
                    self._raise_for("Q5_Calibrate", code, outcome)
                    return
                except CalibrationError as error:
                    if error.last_error.split("\n", 1)[0] != _WHITE_BASE_DIRTY:
                        raise
                    # Read after the failure's texts: reading the properties replaces them.
                    measured, threshold = self._dirt_check()
                    if attempt == DIRT_RETRIES:
                        error.meaning = _dirt_meaning(measured, threshold, attempt + 1)
                        raise
                text = "the dirt check failed%s: calibrating again (%d of %d)" % (
                    _dirt_difference(measured, threshold), attempt + 2, DIRT_RETRIES + 1)
                if on_retry is not None:
                    on_retry(attempt + 1, text)

    def _dirt_check(self) -> Tuple[Optional[float], Optional[float]]:
        """The last dirt check's dE and threshold, each where the library gives it; the
        table's error handler does not hear these reads fail."""
        binding = self._binding
        handler, binding.error_handler = binding.error_handler, None
        try:
            return tuple(_number(binding.call("Q5_GetOption", key)[0])  # type: ignore
                         for key in (_DIRT_MEASURED, _DIRT_THRESHOLD))
        finally:
            binding.error_handler = handler

    def measure(self) -> Sample:
        """Takes one measurement where the head is and returns it."""
        with self._binding.lock:
            self._check("Q5_TriggerMeasurement")
            with self._lab_options():
                return self._read_sample(0)

    def scan(self, start: Point, end: Point) -> List[Sample]:
        """Scans the row from `start` to `end` (points in :attr:`unit`) and returns the
        samples the instrument made of it, one per patch it recognised, in order."""
        sx, sy = _point(start, "start")
        ex, ey = _point(end, "end")
        with self._binding.lock:
            self._check("Q5_Scan", sx, sy, ex, ey)
            return self.samples()

    def read_chart(
        self, rows: Iterable[Union[ChartRow, Tuple[Point, Point], Tuple[Point, Point, int]]]
    ) -> List[List[Sample]]:
        """Scans each row of a chart and returns the samples of each row.

        Args:
            rows: :class:`ChartRow` objects, or tuples (start, end) or (start, end, patches).

        Raises:
            ChartError: a row gave another number of patches than it says it holds.
        """
        chart = [row if isinstance(row, ChartRow) else ChartRow(*row) for row in rows]
        result = []
        for index, row in enumerate(chart):
            samples = self.scan(row.start, row.end)
            if row.patches is not None and len(samples) != row.patches:
                raise ChartError(index, row.patches, samples)
            result.append(samples)
        return result

    def samples(self) -> List[Sample]:
        """Every sample the instrument stores now (after a scan: one per patch)."""
        with self._binding.lock:
            count, outcome = self._call("Q5_GetNumberOfAvailableSamples")
            if count < 0:
                code = outcome.failure[1] if outcome.failure else ErrorCode.OTHER
                self._raise_for("Q5_GetNumberOfAvailableSamples", code, outcome)
            self._raise_for("Q5_GetNumberOfAvailableSamples", 0, outcome)
            with self._lab_options():
                return [self._read_sample(i) for i in range(count)]

    def sync_white(self, values: Sequence[float]) -> None:
        """Stores a new white base, the :data:`~q5table.samples.SPECTRAL_VALUES` reflectance
        values of the white tile at :data:`~q5table.samples.WAVELENGTHS`, in the table's flash
        memory."""
        if len(values) != len(WAVELENGTHS):
            raise ValueError(
                "a white base holds %d values, not %d" % (len(WAVELENGTHS), len(values))
            )
        buffer = (ctypes.c_float * len(WAVELENGTHS))(*(float(v) for v in values))
        # Checked as the library reads them, in single precision: every later reading is
        # scaled by these values, and the library refuses the same ones.
        for wavelength, value in zip(WAVELENGTHS, buffer):
            if not (math.isfinite(value) and value > 0.0):
                raise ValueError(
                    "a white base holds finite values greater than zero, not %r at %d nm"
                    % (value, wavelength)
                )
        self._check("Q5_SynchronizeWhitebases", buffer)

    # -- plumbing ---------------------------------------------------------------------------

    def _install_handlers(self, function: str) -> None:
        """Installs the handlers through which failures of calls without a code (options,
        sample counts) become known; a library that cannot start refuses them."""
        if self._binding.register_handlers():
            return
        code = self._binding.refusal_code()
        if code == ErrorCode.PARAMETER:
            return
        text = "%s refuses every call with code %d" % (self.library_path, code)
        if code == ErrorCode.LIBRARY:
            reason, _ = self._binding.call("Q5_GetOption", b"LastError")
            text += ": it could not load or use its instrument SDK (%s); %s" % (
                _library.decode_text(reason),
                _library.instrument_sdk_hint(),
            )
        raise make_error(code, function, text)

    def _ensure_open(self) -> None:
        if self._closed:
            raise ValueError("operation on a closed Table")

    def _call(self, name: str, *args: Any) -> Tuple[Any, _library.CallOutcome]:
        self._ensure_open()
        return self._binding.call(name, *args)

    def _check(self, name: str, *args: Any) -> None:
        with self._binding.lock:
            code, outcome = self._call(name, *args)
            self._raise_for(name, code, outcome)

    def _raise_for(self, name: str, code: int, outcome: _library.CallOutcome) -> None:
        """Raises for a call of `name` that gave `code`: a Python handler's exception first
        (with the library's error as its cause), then the error; nothing when both are
        absent. Runs with the lock held, straight after the call, so that the error texts
        read here are the call's own."""
        error = None
        if code != 0:
            message = outcome.failure[2] if outcome.failure else ""
            last_error = self._error_text(b"LastError") or message
            extended = self._error_text(b"ExtendedErrorInformation")
            error = make_error(code, name, last_error, extended)
        if outcome.callback_error is not None:
            raise outcome.callback_error from error
        if error is not None:
            raise error

    def _error_text(self, key: bytes) -> str:
        # These keys describe the previous call, so reading them keeps the failure's texts.
        text, _ = self._binding.call("Q5_GetOption", key)
        return _library.decode_text(text)

    def _read_sample(self, index: int) -> Sample:
        spectrum = (ctypes.c_float * len(WAVELENGTHS))()
        self._check("Q5_GetSpectrum", spectrum, index)
        lab = (ctypes.c_float * 3)()
        self._check("Q5_GetTriStimulus", lab, index)
        return Sample(index, list(lab), list(spectrum))

    @contextlib.contextmanager
    def _lab_options(self) -> Iterator[None]:
        """Sets the instrument's colour options to CIELAB D50, 2 degree observer for the
        block, and puts the host's settings back after it."""
        saved = []
        try:
            for key, value in _LAB_OPTIONS:
                previous = self.option(key)
                if previous != value:
                    self.set_option(key, value)
                    saved.append((key, previous))
            yield
        finally:
            for key, previous in reversed(saved):
                self.set_option(key, previous)


def _point(point: Point, what: str) -> Tuple[float, float]:
    if len(point) != 2:
        raise ValueError("%s must be a point (x, y), not %r" % (what, point))
    return float(point[0]), float(point[1])


def _option_text(value: OptionValue) -> Union[str, bytes]:
    """The library's text for an option value; floats always carry a decimal point. The
    library reads a number whole, as the type of the option or property it sets: pass an
    int for a whole-number setting ("300.0" is no whole number)."""
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        text = repr(value)
        if math.isfinite(value) and "e" in text:
            text = format(value, ".20f").rstrip("0")
        if math.isfinite(value) and text.endswith("."):
            text += "0"
        return text
    if isinstance(value, (str, bytes)):
        return value
    raise TypeError(
        "an option value is str, bytes, bool, int or float, not %s" % type(value).__name__
    )


def _number(text: Any) -> Optional[float]:
    try:
        value = float(_library.decode_text(text))
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def _delta_e(value: float) -> str:
    return "%.2f dE" % value


def _dirt_difference(measured: Optional[float], threshold: Optional[float]) -> str:
    """What q5t says of a failed dirt check: " (the white tile read 0.31 dE apart at two
    places, more than 0.20 dE)"."""
    if measured is None:
        return ""
    more = ", more than " + _delta_e(threshold) if threshold is not None else ""
    return " (the white tile read %s apart at two places%s)" % (_delta_e(measured), more)


def _dirt_meaning(measured: Optional[float], threshold: Optional[float], calibrations: int) -> str:
    """What a dirt check that failed in every calibration means, in q5t's words."""
    text = "the white tile read differently at two places in %d calibration%s, " % (
        calibrations, "" if calibrations == 1 else "s")
    if measured is not None:
        text += "the last time by %s (table property 5045), " % _delta_e(measured)
    text += "more than the threshold%s (%sproperty 5044) allows: " % (
        " of " + _delta_e(threshold) if threshold is not None else "",
        "" if measured is not None else "table ")
    text += ("clean the tile, or, if it is clean, the instrument scatters more than the "
             "threshold allows")
    return text
