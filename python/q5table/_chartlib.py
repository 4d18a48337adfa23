# SPDX-License-Identifier: MIT
"""Loading and calling the chart library libq5chart (q5chart.h) through ctypes.

The library is found by the rules of :mod:`._finder`, as the driver is, and loaded once per
process (:func:`load`): its layouts and placements belong to the file that made them. Every
call that can fail runs with a context of its own (:class:`Context`), whose last error
becomes the package's exception.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from typing import Any, Dict, Optional, Sequence, Tuple

from . import _finder
from ._finder import LibrarySpec, PathLike
from ._library import decode_text
from .errors import ChartErrorCode, ChartTableError, Q5ChartError, chart_error_class

ENVIRONMENT_VARIABLE = "Q5CHART_LIBRARY"

_D = ctypes.c_double
_DP = ctypes.POINTER(ctypes.c_double)
_I = ctypes.c_int
_IP = ctypes.POINTER(ctypes.c_int)
_S = ctypes.c_char_p
_SP = ctypes.POINTER(ctypes.c_char_p)
_P = ctypes.c_void_p


class LayoutSettings(ctypes.Structure):
    """Q5ChartLayoutSettings."""

    _fields_ = [
        ("size", ctypes.c_size_t),
        ("paper", _S),
        ("patchWidth", _D),
        ("patchHeight", _D),
        ("minimumDifference", _D),
    ]


class Progress(ctypes.Structure):
    """Q5ChartProgress."""

    _fields_ = [
        ("kind", _I),
        ("strip", _I),
        ("number", _I),
        ("of", _I),
        ("attempt", _I),
        ("text", _S),
    ]


PROGRESS_CALLBACK = ctypes.CFUNCTYPE(None, _P, ctypes.POINTER(Progress))
STRIP_KEPT_CALLBACK = ctypes.CFUNCTYPE(None, _P, _I, _I, _I)
ASK_CALLBACK = ctypes.CFUNCTYPE(None, _P, _I, _S, _S)
ANSWERED_CALLBACK = ctypes.CFUNCTYPE(_I, _P, _I)
TAUGHT_CALLBACK = ctypes.CFUNCTYPE(None, _P, _I, _S, _D, _D)


class ReadSettings(ctypes.Structure):
    """Q5ChartReadSettings."""

    _fields_ = [
        ("size", ctypes.c_size_t),
        ("mode", _I),
        ("firstStrip", _I),
        ("force", _I),
        ("calibrate", _I),
        ("retries", _I),
        ("strict", _I),
        ("checkLimit", _D),
        ("reference", _S),
        ("layoutName", _S),
        ("user", _P),
        ("progress", PROGRESS_CALLBACK),
        ("stripKept", STRIP_KEPT_CALLBACK),
        ("strips", ctypes.POINTER(_I)),
        ("stripCount", _I),
    ]


class TeachCallbacks(ctypes.Structure):
    """Q5ChartTeachCallbacks."""

    _fields_ = [
        ("size", ctypes.c_size_t),
        ("user", _P),
        ("ask", ASK_CALLBACK),
        ("answered", ANSWERED_CALLBACK),
        ("taught", TAUGHT_CALLBACK),
    ]


# The driver's 22 functions in the order of Q5ChartDriverFunctions, by their export names.
DRIVER_FUNCTIONS: Tuple[str, ...] = (
    "Private", "RegisterErrorHandler", "RegisterDeviceMessageHandler", "IsConnected",
    "KeyPressed", "GetNumberOfAvailableSamples", "Calibrate", "TriggerMeasurement",
    "TriggerCountedScan", "GetSpectrum", "GetTriStimulus", "GetDensities", "GetDensity",
    "SetSubstrate", "SetOption", "GetOption", "IsTableConnected", "GetPosition",
    "SetPosition", "GoToHomePosition", "Scan", "SynchronizeWhitebases",
)


class DriverFunctions(ctypes.Structure):
    """Q5ChartDriverFunctions: the addresses of a driver the package loaded."""

    _fields_ = [("size", ctypes.c_size_t)] + [(name, _P) for name in DRIVER_FUNCTIONS]


# The functions of q5chart.h the package calls, with their C prototypes (restype, argtypes).
_PROTOTYPES: Dict[str, Tuple[Any, Sequence[Any]]] = {
    "q5chart_version": (_S, ()),
    "q5chart_context_new": (_P, ()),
    "q5chart_context_free": (None, (_P,)),
    "q5chart_error_code": (_I, (_P,)),
    "q5chart_error_text": (_S, (_P,)),
    "q5chart_error_call": (_I, (_P, _SP, _IP, _SP, _SP)),
    "q5chart_interrupt": (None, (_P,)),
    "q5chart_clear_interrupt": (None, (_P,)),
    "q5chart_layout_settings_default": (None, (ctypes.POINTER(LayoutSettings),)),
    "q5chart_layout_make": (_P, (_P, _S, ctypes.POINTER(LayoutSettings))),
    "q5chart_layout_read": (_P, (_P, _S)),
    "q5chart_layout_write": (_I, (_P, _P, _S)),
    "q5chart_layout_write_picture": (_I, (_P, _P, _S, _D, _I, _S)),
    "q5chart_layout_picture_extension": (_S, (_P,)),
    "q5chart_layout_strips": (_I, (_P,)),
    "q5chart_layout_strip_patches": (_I, (_P, _I)),
    "q5chart_layout_target_patches": (_I, (_P,)),
    "q5chart_layout_spacers": (_I, (_P,)),
    "q5chart_layout_teaching_patch": (_I, (_P, _I, _SP, _DP, _DP)),
    "q5chart_layout_sheet": (_I, (_P, _DP, _DP, _DP, _DP, _SP)),
    "q5chart_layout_patches": (_I, (_P,)),
    "q5chart_layout_patch": (_I, (_P, _I, _SP, _SP, _DP, _DP, _DP, _IP)),
    "q5chart_layout_mark": (_I, (_P, _I, _DP, _DP, _DP, _DP)),
    "q5chart_layout_code_patches": (_I, (_P,)),
    "q5chart_layout_code_patch": (_I, (_P, _I, _DP, _DP, _DP)),
    "q5chart_layout_free": (None, (_P,)),
    "q5chart_layout_make_sheets": (_P, (_P, _S, ctypes.POINTER(LayoutSettings), _I)),
    "q5chart_layout_read_sheets": (_P, (_P, _S)),
    "q5chart_layout_sheet_count": (_I, (_P,)),
    "q5chart_layout_sheet_number": (_I, (_P,)),
    "q5chart_layout_for_sheet": (_P, (_P, _P, _I)),
    "q5chart_layout_find_patch": (_I, (_P, _S, _IP, _IP, _IP)),
    "q5chart_layout_chart_patches": (_I, (_P,)),
    "q5chart_layout_chart_patch": (_I, (_P, _I, _SP, _IP)),
    "q5chart_placement_from_points": (_P, (_P, _P, _DP)),
    "q5chart_placement_read": (_P, (_P, _S, _P)),
    "q5chart_placement_write": (_I, (_P, _P, _P, _S, _S)),
    "q5chart_placement_describe": (_I, (_P, _DP, _DP, _DP, _DP, _DP)),
    "q5chart_placement_to_table": (_I, (_P, _D, _D, _DP, _DP)),
    "q5chart_placement_free": (None, (_P,)),
    "q5chart_driver_from_functions": (_P, (_P, ctypes.POINTER(DriverFunctions))),
    "q5chart_driver_free": (None, (_P,)),
    "q5chart_teach": (_P, (_P, _P, _P, ctypes.POINTER(TeachCallbacks))),
    "q5chart_read_settings_default": (None, (ctypes.POINTER(ReadSettings),)),
    "q5chart_read": (_I, (_P, _P, _P, _P, _S, ctypes.POINTER(ReadSettings))),
}

CHART = LibrarySpec(
    title="q5chart",
    variable=ENVIRONMENT_VARIABLE,
    stems=("q5chart",),
    soversion="1",
    exports=tuple(_PROTOTYPES),
)
"""The chart library."""


class ChartLibrary:
    """The loaded chart library: its functions, by their names in q5chart.h."""

    def __init__(self, path: str, dll: ctypes.CDLL):
        self.path = path
        self._dll = dll
        for name, (restype, argtypes) in _PROTOTYPES.items():
            function = getattr(dll, name)
            function.restype = restype
            function.argtypes = list(argtypes)
            setattr(self, name, function)
        self.version = decode_text(self.q5chart_version())


class Context:
    """A context of the chart library for one call (or a few in a row on one thread): its
    last error, and the interrupt request of the work running with it."""

    def __init__(self, library: ChartLibrary):
        self.library = library
        handle = library.q5chart_context_new()
        if not handle:
            raise MemoryError("the chart library cannot make a context")
        self.handle: int = handle

    def __enter__(self) -> "Context":
        return self

    def __exit__(self, *exc_info: Any) -> None:
        self.close()

    def close(self) -> None:
        if self.handle:
            self.library.q5chart_context_free(self.handle)
            self.handle = 0

    def interrupt(self) -> None:
        """Asks the work running with the context to stop; safe from any thread."""
        handle = self.handle
        if handle:
            self.library.q5chart_interrupt(handle)

    def error(self) -> Optional[Q5ChartError]:
        """The exception for the context's last error; None after a success."""
        lib = self.library
        code = int(lib.q5chart_error_code(self.handle))
        if code == ChartErrorCode.OK:
            return None
        text = decode_text(lib.q5chart_error_text(self.handle))
        cls = chart_error_class(code)
        if cls is ChartTableError:
            function, last_error, extended = _S(), _S(), _S()
            table_code = _I(-1)
            if lib.q5chart_error_call(self.handle, ctypes.byref(function),
                                      ctypes.byref(table_code), ctypes.byref(last_error),
                                      ctypes.byref(extended)) == ChartErrorCode.OK:
                return ChartTableError(code, text, decode_text(function.value),
                                       table_code.value, decode_text(last_error.value),
                                       decode_text(extended.value))
            return ChartTableError(code, text)
        return cls(code, text)

    def check(self, result: Any = None) -> Any:
        """`result` when the last call succeeded; otherwise raises its error."""
        error = self.error()
        if error is not None:
            raise error
        return result


def path_argument(path: Any, what: str) -> bytes:
    """A path (or text) for the library, as the system's narrow strings are: str and path
    objects in the file system's encoding (on Windows the ANSI code page, which the
    library's file functions take, not Python's UTF-8), bytes as they are; an embedded NUL
    is refused."""
    try:
        text = path if isinstance(path, bytes) else os.fspath(path)
    except TypeError:
        raise TypeError("%s must be a path, not %s" % (what, type(path).__name__)) from None
    if isinstance(text, bytes):
        data = text
    elif sys.platform == "win32":
        data = text.encode("mbcs", "strict")
    else:
        data = os.fsencode(text)
    if b"\0" in data:
        raise ValueError("%s must not contain a NUL character" % what)
    return data


_loaded: Optional[ChartLibrary] = None
_loaded_lock = threading.Lock()


def load(library: Optional[PathLike] = None) -> ChartLibrary:
    """The chart library of this process: found as :func:`._finder.candidates` says on the
    first call, the same one on every later call. A `library` named after another file was
    loaded is refused.

    Raises:
        LibraryLoadError: no candidate could be loaded, or the file lacks functions of
            q5chart.h; the message lists every place tried with its reason.
        RuntimeError: another chart library is loaded already.
    """
    global _loaded
    with _loaded_lock:
        if _loaded is not None:
            if library is not None:
                _, (named,) = _finder.candidates(CHART, library)
                if named.by_name or os.path.realpath(named.where) != os.path.realpath(
                        _loaded.path):
                    raise RuntimeError(
                        "the chart library %s is loaded already; %s cannot be loaded beside it "
                        "(its layouts and placements would be another library's)"
                        % (_loaded.path, os.fspath(library))
                    )
            return _loaded
        path, dll = _finder.find(CHART, library)
        _loaded = ChartLibrary(path, dll)
        return _loaded
