# SPDX-License-Identifier: MIT
"""Charts on the table: a target laid out on a printable chart, the printed sheet's place
taught from three of its patches, the chart read strip by strip into a measurement file.

The work is the chart library's (libq5chart, q5chart.h), the one q5t uses, so that the files
are those of ``q5t layout``, ``q5t teach`` and ``q5t read-chart``. It reaches the table
through the driver of the :class:`~q5table.Table` it is given: one process, one table. ::

    from q5table import Table, chart

    layout = chart.layout("target.ti1", "chart.cgats", paper="A4")
    layout.write_picture("chart.png")          # print it at 100 %, no colour management
    with Table() as table:
        placement = chart.teach(table, layout, on_question=ask_the_user)
        placement.write("chart.placement")
        chart.read(table, layout, placement, "chart.ti3", on_strip=print)

The chart library is found as the driver is (:func:`library`), by the environment variable
``Q5CHART_LIBRARY`` instead of ``Q5TABLE_LIBRARY``. Lengths are millimetres, on the sheet
(from its top-left corner, x along the strips) or on the table. Failures raise a
:class:`~q5table.errors.Q5ChartError` of the class for the library's code, with its text.
"""

from __future__ import annotations

import contextlib
import ctypes
import enum
import os
import signal
import threading
import time
import weakref
from typing import Any, Callable, List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _chartlib
from ._chartlib import Context, path_argument
from ._finder import PathLike
from ._library import decode_text
from .errors import ChartErrorCode, ChartFileError, Q5Error
from .samples import row_name
from .table import Table

__all__ = [
    "Interrupt",
    "Layout",
    "CodePatch",
    "Mark",
    "Patch",
    "PatchPlace",
    "Placement",
    "Progress",
    "ProgressKind",
    "Question",
    "Sheet",
    "StripKept",
    "Taught",
    "TeachingPatch",
    "layout",
    "library",
    "read",
    "teach",
]

Point = Sequence[float]


def library(path: Optional[PathLike] = None) -> "LibraryInfo":
    """The chart library this process uses, loaded on first use: `path` when given (a
    relative one from the current folder, a bare name for the system's search), else the
    file ``Q5CHART_LIBRARY`` names, else where the installation put it, the system's search
    and beside the package, as for the driver. A process loads one: naming another file
    once one is loaded raises RuntimeError.

    Raises:
        LibraryLoadError: nothing loaded; the message lists every place tried and why.
    """
    loaded = _chartlib.load(path)
    return LibraryInfo(loaded.path, loaded.version)


class LibraryInfo(NamedTuple):
    path: str
    """The file loaded."""
    version: str
    """Its version, "1.1.0"."""


# -- layouts -------------------------------------------------------------------------------


class Patch(NamedTuple):
    """A printed patch of a layout."""

    id: str
    """Its SAMPLE_ID in the target ("" for a spacer of no id)."""
    location: str
    """Where it is printed: strip letters and its place in the strip from 1, "C12"."""
    x: float
    """Its centre on the sheet (mm)."""
    y: float
    values: Tuple[float, ...]
    """Its device values, 0 to 100, one per channel of the layout's space."""
    spacer: bool
    """Whether it is a spacer the layout put between two patches of the target."""


class TeachingPatch(NamedTuple):
    """One of the three patches that fix where the sheet lies on the table."""

    location: str
    x: float
    """Its centre on the sheet (mm)."""
    y: float


class Sheet(NamedTuple):
    """The sheet of a layout (mm) and its device space."""

    paper_width: float
    """Along the strips."""
    paper_height: float
    patch_width: float
    patch_height: float
    color_rep: str
    """The device space as the target named it: "RGB", "CMYK", ..."""


class CodePatch(NamedTuple):
    """A patch of a sheet's code strip: its centre on the sheet (mm) and its device values."""

    x: float
    y: float
    values: Tuple[float, ...]


class Mark(NamedTuple):
    """A corner mark: its centre on the sheet, the length and thickness of its cross (mm)."""

    x: float
    y: float
    size: float
    line: float


class PatchPlace(NamedTuple):
    """Where a patch lies in a chart laid over one sheet or several."""

    sheet: int
    """Its sheet, from 1."""
    strip: int
    """Its strip, from 0."""
    index: int
    """Its place along the strip, from 0."""
    location: str
    """Strip letters and place from 1 on its sheet, "C12"."""


class Layout:
    """A chart layout: the target's patches in strips on the sheet. Made by :func:`layout`
    or read from a layout file (:meth:`read`, ``q5t layout``); it never changes.

    A target too large for one sheet is laid over several: a layout is then one sheet of its
    chart (:attr:`sheet_number` of :attr:`sheet_count`), taught, placed and read as a layout
    of one sheet is, and :attr:`sheets` gives every sheet of the chart."""

    def __init__(self, handle: int, path: Optional[str]) -> None:
        self._lib = _chartlib.load()
        self._handle = handle
        self._free = weakref.finalize(self, self._lib.q5chart_layout_free, handle)
        self._path = path
        self._patches: Optional[List[Patch]] = None

    @classmethod
    def read(cls, path: PathLike, sheet: Optional[int] = None) -> "Layout":
        """The layout file `path`; for a chart over several sheets, its sheet `sheet` (from
        1). Without `sheet`, a file of several sheets is refused, saying how many it has.

        Raises:
            ChartFileError: it cannot be read, or is no layout file.
            ValueError: the chart has no sheet `sheet`.
        """
        lib = _chartlib.load()
        data = path_argument(path, "the layout file")
        if sheet is not None and (isinstance(sheet, bool) or not isinstance(sheet, int)):
            raise TypeError("a sheet is its number from 1, not %r" % (sheet,))
        given = os.fspath(path)
        name = given if isinstance(given, str) else os.fsdecode(given)
        with Context(lib) as context:
            if sheet is None:
                handle = lib.q5chart_layout_read(context.handle, data)
                context.check()
                return cls(handle, name)
            handle = lib.q5chart_layout_read_sheets(context.handle, data)
            context.check()
        first = cls(handle, name)
        return first if sheet == 1 else first._sheet(sheet)

    def _sheet(self, number: int) -> "Layout":
        count = self.sheet_count
        if not 1 <= number <= count:
            raise ValueError("the chart has no sheet %d: its sheets are 1 to %d"
                             % (number, count))
        with Context(self._lib) as context:
            handle = self._lib.q5chart_layout_for_sheet(context.handle, self._handle, number)
            context.check()
        return Layout(handle, self._path)

    @property
    def sheet_count(self) -> int:
        """The sheets of the chart (1 for a chart on one sheet)."""
        return int(self._lib.q5chart_layout_sheet_count(self._handle))

    @property
    def sheet_number(self) -> int:
        """Which sheet of the chart this layout is, from 1."""
        return int(self._lib.q5chart_layout_sheet_number(self._handle))

    @property
    def sheets(self) -> List["Layout"]:
        """Every sheet of the chart, in order (this layout alone for a chart on one sheet)."""
        if self.sheet_count == 1:
            return [self]
        return [self._sheet(number) for number in range(1, self.sheet_count + 1)]

    @property
    def chart_patches(self) -> List[Tuple[str, int]]:
        """The target's patches over every sheet of the chart, in the target's order: the
        SAMPLE_ID of each and its sheet (from 1)."""
        patches = []
        for index in range(int(self._lib.q5chart_layout_chart_patches(self._handle))):
            sample, sheet = ctypes.c_char_p(), ctypes.c_int()
            self._lib.q5chart_layout_chart_patch(self._handle, index, ctypes.byref(sample),
                                                 ctypes.byref(sheet))
            patches.append((decode_text(sample.value), sheet.value))
        return patches

    def find_patch(self, sample_id: str) -> Optional[PatchPlace]:
        """Where the patch of this SAMPLE_ID (the target's or a spacer's) lies on the chart's
        sheets; None when no sheet holds it."""
        sheet, strip, index = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
        found = self._lib.q5chart_layout_find_patch(
            self._handle, path_argument(sample_id, "the SAMPLE_ID"), ctypes.byref(sheet),
            ctypes.byref(strip), ctypes.byref(index))
        if found != 0:
            return None
        return PatchPlace(sheet.value, strip.value, index.value,
                          "%s%d" % (row_name(strip.value), index.value + 1))

    @property
    def path(self) -> Optional[str]:
        """The layout file it was read from (and that a read never writes); a placement
        records it as its layout's name."""
        return self._path

    def write(self, path: PathLike) -> None:
        """Writes the layout file (of a chart over several sheets, the one file of every
        sheet): a new file beside it, renamed over it."""
        with Context(self._lib) as context:
            self._lib.q5chart_layout_write(context.handle, self._handle,
                                           path_argument(path, "the layout file"))
            context.check()

    def write_picture(self, path: PathLike, dpi: float = 300, depth: int = 8,
                      label: Optional[str] = None) -> None:
        """Writes the picture to print: the sheet at `dpi` (50 to 2400), `depth` bits per
        channel (8 or 16), the device values untouched, corner marks, strip letters and
        `label` above the first strip. PNG for RGB and grey charts and for CMY ones (as
        their RGB complement), TIFF (CMYK) for CMYK ones: name the file with
        :attr:`picture_extension`."""
        if isinstance(depth, bool) or not isinstance(depth, int):
            raise TypeError("the depth is 8 or 16, not %r" % (depth,))
        text = None if label is None else path_argument(label, "the label")
        with Context(self._lib) as context:
            self._lib.q5chart_layout_write_picture(context.handle, self._handle,
                                                   path_argument(path, "the picture file"),
                                                   float(dpi), depth, text)
            context.check()

    @property
    def picture_extension(self) -> str:
        """".png" or ".tif"."""
        return decode_text(self._lib.q5chart_layout_picture_extension(self._handle))

    @property
    def strips(self) -> int:
        """The number of strips, each one scan of the table."""
        return int(self._lib.q5chart_layout_strips(self._handle))

    def strip_patches(self, strip: Union[int, str]) -> int:
        """The printed patches of a strip (its index from 0, or its letters), spacers
        included."""
        return int(self._lib.q5chart_layout_strip_patches(self._handle, self.strip_index(strip)))

    def strip_index(self, strip: Union[int, str]) -> int:
        """A strip's index from 0, from its index or its letters ("A", ..., "Z", "AA")."""
        strips = self.strips
        if isinstance(strip, str):
            for index in range(strips):
                if row_name(index) == strip:
                    return index
            raise ValueError("the chart has no strip %r: its strips are A to %s"
                             % (strip, row_name(strips - 1)))
        if isinstance(strip, bool) or not isinstance(strip, int):
            raise TypeError("a strip is its index or its letters, not %r" % (strip,))
        if not 0 <= strip < strips:
            raise ValueError("the chart has no strip %d: its strips are 0 to %d"
                             % (strip, strips - 1))
        return strip

    @property
    def target_patches(self) -> int:
        """The target's patches."""
        return int(self._lib.q5chart_layout_target_patches(self._handle))

    @property
    def spacers(self) -> int:
        """The spacers among the printed patches."""
        return int(self._lib.q5chart_layout_spacers(self._handle))

    @property
    def patches(self) -> List[Patch]:
        """Every printed patch: the target's in its order, then the spacers."""
        if self._patches is None:
            channels = _channels(self.sheet.color_rep)
            patches = []
            for index in range(int(self._lib.q5chart_layout_patches(self._handle))):
                sample, location = ctypes.c_char_p(), ctypes.c_char_p()
                x, y = ctypes.c_double(), ctypes.c_double()
                values = (ctypes.c_double * 4)()
                spacer = ctypes.c_int()
                self._lib.q5chart_layout_patch(self._handle, index, ctypes.byref(sample),
                                               ctypes.byref(location), ctypes.byref(x),
                                               ctypes.byref(y), values, ctypes.byref(spacer))
                patches.append(Patch(decode_text(sample.value), decode_text(location.value),
                                     x.value, y.value, tuple(values[:channels]),
                                     bool(spacer.value)))
            self._patches = patches
        return list(self._patches)

    @property
    def teaching_patches(self) -> List[TeachingPatch]:
        """The three patches whose places on the table :meth:`Placement.from_points` takes,
        in its order: the first and last patch of the first strip, the first of the last
        strip (on a chart of one strip the first comes twice)."""
        taught = []
        for index in range(3):
            location = ctypes.c_char_p()
            x, y = ctypes.c_double(), ctypes.c_double()
            self._lib.q5chart_layout_teaching_patch(self._handle, index, ctypes.byref(location),
                                                    ctypes.byref(x), ctypes.byref(y))
            taught.append(TeachingPatch(decode_text(location.value), x.value, y.value))
        return taught

    @property
    def sheet(self) -> Sheet:
        values = [ctypes.c_double() for _ in range(4)]
        color_rep = ctypes.c_char_p()
        self._lib.q5chart_layout_sheet(self._handle, *(ctypes.byref(v) for v in values),
                                       ctypes.byref(color_rep))
        return Sheet(*(v.value for v in values), decode_text(color_rep.value))

    @property
    def marks(self) -> List[Mark]:
        """The three corner marks (size 0 for a chart without marks)."""
        marks = []
        for index in range(3):
            values = [ctypes.c_double() for _ in range(4)]
            self._lib.q5chart_layout_mark(self._handle, index, *(ctypes.byref(v) for v in values))
            marks.append(Mark(*(v.value for v in values)))
        return marks

    @property
    def code_patches(self) -> List[CodePatch]:
        """The patches of the sheet's code strip below the last strip, printed with the chart
        and never measured (none for a layout made before code strips)."""
        channels = _channels(self.sheet.color_rep)
        patches = []
        for index in range(int(self._lib.q5chart_layout_code_patches(self._handle))):
            x, y = ctypes.c_double(), ctypes.c_double()
            values = (ctypes.c_double * 4)()
            self._lib.q5chart_layout_code_patch(self._handle, index, ctypes.byref(x),
                                                ctypes.byref(y), values)
            patches.append(CodePatch(x.value, y.value, tuple(values[:channels])))
        return patches

    def __repr__(self) -> str:
        sheet = ("sheet %d of %d, " % (self.sheet_number, self.sheet_count)
                 if self.sheet_count > 1 else "")
        return "<q5table.chart.Layout %s: %s%d patches in %d strips>" % (
            self._path, sheet, self.target_patches, self.strips)


# The channels of the device spaces a layout can have, by COLOR_REP.
_CHANNELS = {"RGB": 3, "iRGB": 3, "CMYK": 4, "CMY": 3, "K": 1, "W": 1}


def _channels(color_rep: str) -> int:
    return _CHANNELS.get(color_rep, 4)


def _paper_text(paper: Union[str, Tuple[float, float]]) -> bytes:
    if isinstance(paper, str):
        return path_argument(paper, "the paper")
    width, height = paper
    return ("%gx%g" % (float(width), float(height))).encode("ascii")


def layout(target: PathLike, out: PathLike, paper: Union[str, Tuple[float, float], None] = None,
           patch: Union[float, Tuple[float, float], None] = None,
           min_de: Optional[float] = None, sheets: int = 1) -> Layout:
    """Lays the patches of the target file `target` (CGATS: SAMPLE_ID and RGB, CMY, CMYK or grey
    device values, a .ti1 of a target generator) out in strips and writes the layout file
    `out`, as ``q5t layout`` does; returns the layout as read back from `out`.

    Neighbouring patches are ordered to differ by at least `min_de` (CIEDE2000, 0 to 100;
    default 15) from the target's expected values, else from a generic profile, with a
    spacer patch where no order gets there.

    Args:
        paper: "A5", "A4" (the default), "A3", "A2", "letter", "legal", "tabloid" in any
            case (the long side along the strips), "WxH" in mm, or (width, height).
        patch: the patch size in mm, 3 to 100: one number, or (along, across) the strips;
            default 10.
        sheets: the most sheets of the paper to lay the target over, as few as hold it (0:
            as many as it takes); by default 1, a target that does not fit one sheet being
            refused. A chart over several sheets is returned as its sheet 1
            (:attr:`Layout.sheets` gives them all; ``q5t layout`` lays them out so by
            default).

    Raises:
        ChartSettingError: a setting out of its range, or the patches do not fit the sheets
            of the paper allowed.
        ChartFileError: the target cannot be read or used, or `out` cannot be written.
    """
    lib = _chartlib.load()
    target_data = path_argument(target, "the target file")
    out_data = path_argument(out, "the layout file")
    settings = _chartlib.LayoutSettings()
    lib.q5chart_layout_settings_default(ctypes.byref(settings))
    if paper is not None:
        settings.paper = _paper_text(paper)
    if patch is not None:
        width, height = (patch, patch) if isinstance(patch, (int, float)) else patch
        settings.patchWidth, settings.patchHeight = float(width), float(height)
    if min_de is not None:
        settings.minimumDifference = float(min_de)
    if isinstance(sheets, bool) or not isinstance(sheets, int):
        raise TypeError("sheets is a number of sheets, not %r" % (sheets,))
    with Context(lib) as context:
        made = lib.q5chart_layout_make_sheets(context.handle, target_data,
                                              ctypes.byref(settings), sheets)
        context.check()
        try:
            if os.path.exists(out) and os.path.samefile(target, out):
                raise ChartFileError(ChartErrorCode.OVERWRITE,
                                     "the layout would overwrite the target '%s'"
                                     % os.fsdecode(os.fspath(target)))
            lib.q5chart_layout_write(context.handle, made, out_data)
            context.check()
            several = lib.q5chart_layout_sheet_count(made) > 1
        finally:
            lib.q5chart_layout_free(made)
    return Layout.read(out, sheet=1) if several else Layout.read(out)


# -- placements ----------------------------------------------------------------------------


class Placement:
    """Where the printed sheet of a layout lies on the table: its offset, rotation and
    scale. From :func:`teach`, from three table points (:meth:`from_points`) or from a
    placement file (:meth:`read`, ``q5t teach``); it never changes."""

    def __init__(self, handle: int, layout: Layout) -> None:
        self._lib = _chartlib.load()
        self._handle = handle
        self._free = weakref.finalize(self, self._lib.q5chart_placement_free, handle)
        self._layout = layout

    @classmethod
    def from_points(cls, layout: Layout, points: Sequence[Point]) -> "Placement":
        """The placement from the table positions (mm) of the layout's three
        :attr:`~Layout.teaching_patches`, in their order.

        Raises:
            PlacementError: the points' distances do not fit the layout (a wrong patch
                taught), or they lie mirrored (the sheet face down); the text names the
                patches.
        """
        if len(points) != 3:
            raise ValueError("a placement takes the three teaching patches' points, not %d"
                             % len(points))
        flat = []
        for point in points:
            if len(point) != 2:
                raise ValueError("a point is (x, y), not %r" % (point,))
            flat += [float(point[0]), float(point[1])]
        lib = layout._lib
        with Context(lib) as context:
            handle = lib.q5chart_placement_from_points(context.handle, layout._handle,
                                                       (ctypes.c_double * 6)(*flat))
            context.check()
        return cls(handle, layout)

    @classmethod
    def read(cls, path: PathLike, layout: Layout) -> "Placement":
        """The placement file `path` of `layout`.

        Raises:
            ChartFileError: it cannot be read, or is no placement file.
            PlacementError: it does not fit the layout.
        """
        lib = layout._lib
        with Context(lib) as context:
            handle = lib.q5chart_placement_read(context.handle,
                                                path_argument(path, "the placement file"),
                                                layout._handle)
            context.check()
        return cls(handle, layout)

    @property
    def layout(self) -> Layout:
        return self._layout

    def write(self, path: PathLike, layout_name: Optional[str] = None) -> None:
        """Writes the placement file, recording `layout_name` (default: the layout's
        :attr:`~Layout.path`) for the reader's information.

        Raises:
            ChartFileError: it cannot be written, or is the layout's own file.
        """
        name = self._layout.path if layout_name is None else layout_name
        with Context(self._lib) as context:
            self._lib.q5chart_placement_write(
                context.handle, self._handle, self._layout._handle,
                path_argument(path, "the placement file"),
                None if name is None else path_argument(name, "the layout's name"))
            context.check()

    def _describe(self) -> Tuple[float, ...]:
        values = [ctypes.c_double() for _ in range(5)]
        self._lib.q5chart_placement_describe(self._handle, *(ctypes.byref(v) for v in values))
        return tuple(v.value for v in values)

    @property
    def origin(self) -> Tuple[float, float]:
        """Where the sheet's top-left corner lies on the table (mm)."""
        x, y = self._describe()[:2]
        return x, y

    @property
    def degrees(self) -> float:
        """The strips' direction, in degrees from the table's x axis towards its y axis."""
        return self._describe()[2]

    @property
    def scale_along(self) -> float:
        return self._describe()[3]

    @property
    def scale_across(self) -> float:
        return self._describe()[4]

    def to_table(self, x: float, y: float) -> Tuple[float, float]:
        """Where a point of the sheet lies on the table (mm)."""
        tx, ty = ctypes.c_double(), ctypes.c_double()
        self._lib.q5chart_placement_to_table(self._handle, float(x), float(y), ctypes.byref(tx),
                                             ctypes.byref(ty))
        return tx.value, ty.value

    def __repr__(self) -> str:
        x, y, degrees, along, across = self._describe()
        return ("<q5table.chart.Placement origin (%.2f, %.2f) mm, turned %.2f degrees, scale "
                "%.4f along and %.4f across>" % (x, y, degrees, along, across))


# -- stopping ------------------------------------------------------------------------------


class Interrupt:
    """A request to stop :func:`read` or :func:`teach`: :meth:`set` from any thread, a
    callback or a signal handler. A read stops after the running scan, the measurement file
    keeping every strip read; a teaching stops while it waits. The call then raises
    :class:`~q5table.errors.ChartInterrupted`. The request stays until :meth:`clear`, so
    that one made between two calls stops the next."""

    def __init__(self) -> None:
        # Re-entrant: a signal handler may run while this thread holds it.
        self._lock = threading.RLock()
        self._requested = False
        self._contexts: List[Context] = []

    def set(self) -> None:
        with self._lock:
            self._requested = True
            for context in self._contexts:
                context.interrupt()

    def clear(self) -> None:
        """Withdraws the request for the calls that start from now on; a running call that
        was asked to stop still stops."""
        with self._lock:
            self._requested = False

    def is_set(self) -> bool:
        return self._requested

    @contextlib.contextmanager
    def _watching(self, context: Context) -> Any:
        with self._lock:
            self._contexts.append(context)
            if self._requested:
                context.interrupt()
        try:
            yield
        finally:
            with self._lock:
                self._contexts.remove(context)


# -- the table's side ----------------------------------------------------------------------


class _Callbacks:
    """The C callbacks of one call of the chart library, and the host's callbacks they run.
    Python runs in them between the driver's calls, so that an interrupt (Ctrl-C) reaches a
    read or teaching that was given no callbacks too. An exception raised in them (the
    host's, or KeyboardInterrupt) never unwinds through the library: it asks the library to
    stop (the call fails with INTERRUPTED) and is raised once the library has returned.
    Nothing of the host's runs after one raised."""

    def __init__(self, context: Context, table: Table) -> None:
        self.context = context
        self.binding = table._binding
        self.error: Optional[BaseException] = None
        self._made: List[Any] = []

    def c_callback(self, prototype: Any, body: Callable[..., Any], failed: Any = None) -> Any:
        """The C callback of `prototype` that runs `body` (without the user pointer); it
        returns `failed` once something raised. Lives as long as this object."""

        def callback(_user: Any, *args: Any) -> Any:
            try:
                if self.error is None:
                    return body(*args)
            except BaseException as exc:
                self.fail(exc)
            return failed

        made = prototype(callback)
        self._made.append(made)
        return made

    def host(self, callback: Optional[Callable[..., Any]], *args: Any) -> Any:
        """Runs a callback of the host's; the table cannot be called from it, the library
        being between its calls."""
        return None if callback is None else self.binding.run_handler(callback, *args)

    def fail(self, exc: BaseException) -> None:
        if self.error is None:
            self.error = exc
            self.context.interrupt()


def _on_table(table: Table, interrupt: Optional[Interrupt],
              work: Callable[[Context, int, _Callbacks], Any],
              discard: Optional[Callable[[Any], None]] = None) -> Any:
    """Runs `work(context, driver, callbacks)` over the driver of `table` as one call of it
    (no other thread's call comes between), puts the table's unit back afterwards (the chart
    library works in millimetres) and raises what failed: a callback's exception first
    (from the library's error), then an exception of the table's error handler, then the
    library's error. A result the call made before something failed goes to `discard`."""
    if not isinstance(table, Table):
        raise TypeError("the table is a q5table.Table, not %s" % type(table).__name__)
    table._ensure_open()
    binding = table._binding
    lib = _chartlib.load()
    functions = _chartlib.DriverFunctions()
    functions.size = ctypes.sizeof(functions)
    for name in _chartlib.DRIVER_FUNCTIONS:
        setattr(functions, name, binding.address("Q5_" + name))
    with Context(lib) as context, binding.lock:
        driver = lib.q5chart_driver_from_functions(context.handle, ctypes.byref(functions))
        context.check()
        callbacks = _Callbacks(context, table)
        unit = _unit_of(table)
        watching = interrupt._watching(context) if interrupt is not None else None
        try:
            with watching or contextlib.nullcontext(), _ctrl_c_stops(callbacks):
                result, outcome = binding.call_through(work, context, driver, callbacks)
        finally:
            lib.q5chart_driver_free(driver)
        try:
            error = context.error()
            if unit is not None:
                # After a failure, the library's error is the one to tell.
                with contextlib.suppress(Q5Error) if error else contextlib.nullcontext():
                    _put_unit_back(table, unit)
            if callbacks.error is not None:
                raise callbacks.error from error
            if outcome.callback_error is not None:
                raise outcome.callback_error from error
            if error is not None:
                raise error
            return result
        except BaseException:
            if result and discard is not None:
                discard(result)
            raise


@contextlib.contextmanager
def _ctrl_c_stops(calls: _Callbacks) -> Any:
    """While the chart library works, Ctrl-C (SIGINT) asks it to stop, as an Interrupt does,
    and the call raises KeyboardInterrupt once the library has returned. Python's own
    handler would raise it in whichever callback runs next, where ctypes would drop it
    before the callback's first line. Only on the main thread, and only where Python's
    handler is installed: a handler of the host's own stays."""
    if (threading.current_thread() is not threading.main_thread()
            or signal.getsignal(signal.SIGINT) is not signal.default_int_handler):
        yield
        return

    def stop(_signal: int, _frame: Any) -> None:
        calls.fail(KeyboardInterrupt())

    previous = signal.signal(signal.SIGINT, stop)
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, previous)


@contextlib.contextmanager
def _unheard(table: Table) -> Any:
    """The package's own calls around the chart library's, which the table's error handler
    does not hear (the caller holds the lock, so no call of another thread comes between)."""
    binding = table._binding
    handler, binding.error_handler = binding.error_handler, None
    try:
        yield binding
    finally:
        binding.error_handler = handler


def _unit_of(table: Table) -> Optional[bytes]:
    """The table's unit code, to put back; None when the library cannot say (the table not
    reached: the chart library's own call fails next and tells why)."""
    with _unheard(table) as binding:
        text, outcome = binding.call("Q5_GetOption", b"5030")
    return text.strip() if text and outcome.failure is None else None


def _put_unit_back(table: Table, unit: bytes) -> None:
    with _unheard(table) as binding:
        code, outcome = binding.call("Q5_SetOption", b"5030", unit)
        table._raise_for("Q5_SetOption", code, outcome)


class Question(NamedTuple):
    """Teaching's question: bring the head over the patch at `location`."""

    index: int
    """Which teaching patch, 0 to 2."""
    location: str
    where: str
    """Where the patch is on the sheet, in words."""


class Taught(NamedTuple):
    """Where teaching found the head for a teaching patch (table mm)."""

    index: int
    location: str
    x: float
    y: float


def teach(table: Table, layout: Layout, on_question: Optional[Callable[[Question], Any]] = None,
          answered: Optional[Callable[[int], Optional[bool]]] = None,
          on_taught: Optional[Callable[[Taught], Any]] = None,
          interrupt: Optional[Interrupt] = None) -> Placement:
    """Teaches where the printed sheet of `layout` lies, as ``q5t teach`` does: releases the
    hold so that the head moves by hand, asks for the three teaching patches in turn and
    takes the head's position at each answer.

    Args:
        on_question: called with a :class:`Question` for each patch. Without `answered`, its
            return is the answer: the head is taken to be over the patch when it returns
            (``input()`` in it is enough). Without either, the instrument's button alone
            answers.
        answered: called again and again while a question waits, with the milliseconds it
            may wait for the user; True when the head is there, False or None to go on
            waiting (the instrument's button answers too).
        on_taught: called with a :class:`Taught` where the head was found.
        interrupt: stops the teaching while it waits.

    The callbacks cannot call the table. One that raises stops the teaching, and so does
    Ctrl-C; the exception (KeyboardInterrupt) comes out of :func:`teach`.

    Raises:
        ChartInterrupted: `interrupt` was set.
        PlacementError: the taught points do not fit the layout, or lie mirrored.
        ChartTableError: the driver failed.
    """
    lib = layout._lib

    def work(context: Context, driver: int, calls: _Callbacks) -> int:
        def ask(index: int, location: bytes, where: bytes) -> None:
            calls.host(on_question, Question(index, decode_text(location), decode_text(where)))

        def poll(milliseconds: int) -> int:
            if answered is None:
                if on_question is not None:
                    # on_question returned: the user says the head is there.
                    return 1
                # The button alone answers; the library looks at it after the wait.
                time.sleep(milliseconds / 1000.0)
                return 0
            answer = calls.host(answered, int(milliseconds))
            if answer is not None and not isinstance(answer, bool):
                raise TypeError("answered returns True, False or None, not %r" % (answer,))
            return 1 if answer else 0

        def found(index: int, location: bytes, x: float, y: float) -> None:
            calls.host(on_taught, Taught(index, decode_text(location), x, y))

        structure = _chartlib.TeachCallbacks()
        structure.size = ctypes.sizeof(structure)
        structure.ask = calls.c_callback(_chartlib.ASK_CALLBACK, ask)
        structure.answered = calls.c_callback(_chartlib.ANSWERED_CALLBACK, poll, -1)
        structure.taught = calls.c_callback(_chartlib.TAUGHT_CALLBACK, found)
        return int(lib.q5chart_teach(context.handle, driver, layout._handle,
                                     ctypes.byref(structure)) or 0)

    handle = _on_table(table, interrupt, work, lib.q5chart_placement_free)
    return Placement(handle, layout)


# -- reading -------------------------------------------------------------------------------


class ProgressKind(enum.IntEnum):
    """What a :class:`Progress` tells, in a read's order."""

    NOTHING_TO_RESUME = 0
    """A resume without a measurement file: the whole chart is read."""
    CALIBRATING = 1
    CALIBRATED = 2
    READING = 3
    """Scanning `strip`, the `number`-th of `of`."""
    STRIP_FAILED = 4
    """The scan did not fit the layout; the text says why and what comes next."""
    WARNING = 5
    """The strip is kept, but the strip check finds it suspect."""
    DONE = 6


class Progress(NamedTuple):
    """How a read goes."""

    kind: ProgressKind
    strip: Optional[int]
    """The strip, from 0; None where none."""
    number: int
    """From 1."""
    of: int
    attempt: int
    """0 for a strip's first scan, 1 for its second, ..."""
    text: str
    """A sentence for the user: "reading strip B (2 of 5)"."""


class StripKept(NamedTuple):
    """What the measurement file holds: `kept` of the chart's `strips` strips; `strip` (from
    0) is the one just written, None before the first scan (what a resumed file held)."""

    strip: Optional[int]
    kept: int
    strips: int


_PROGRESS_KINDS = frozenset(int(kind) for kind in ProgressKind)
_WHOLE, _RESUME, _FROM_STRIP, _STRIPS = 0, 1, 2, 3


def read(table: Table, layout: Layout, placement: Placement, out: PathLike,
         resume: bool = False, on_strip: Optional[Callable[[StripKept], Any]] = None,
         from_strip: Union[int, str, None] = None, force: bool = False, calibrate: bool = True,
         retries: int = 2, strict: bool = False, check_de: Optional[float] = None,
         reference: Optional[PathLike] = None, layout_name: Optional[str] = None,
         on_progress: Optional[Callable[[Progress], Any]] = None,
         interrupt: Optional[Interrupt] = None,
         strips: Optional[Sequence[Union[int, str]]] = None) -> None:
    """Reads the chart of `layout`, lying on the table as `placement` says, into the
    measurement file `out` (CTI3: device values, XYZ and CIELAB under D50, spectra), strip
    by strip, as ``q5t read-chart --layout`` does: after every strip the file holds every
    strip read so far, so that a read that stops leaves them, and ``resume=True`` reads the
    rest. A strip whose patches the instrument does not find as the layout has them is read
    again `retries` times (0 to 100) before the read fails.

    Args:
        resume: read only the strips `out` lacks (all when there is none); a file read with
            another instrument or table is refused unless `force`.
        on_strip: called with a :class:`StripKept` before the first scan and after every
            strip written.
        from_strip: read this strip (index from 0, or letters) and every one after it,
            keeping the strips before it that `out` holds (`force`: none of them).
        strips: read these strips (indexes from 0, or letters) again, replacing them in
            `out`, which keeps every other strip it holds; `out` must be there (a read with
            another instrument or table is refused unless `force`, as for `resume`). The file
            changes once the first of them is read; a read that stops after that leaves it
            without those not read again yet, and ``resume=True`` reads them.
        force: read the whole chart over an existing `out`.
        calibrate: calibrate on the white tile first.
        strict: a strip the strip check finds suspect fails (and is read again) instead of a
            warning.
        check_de: a strip's mean dE00 from its expected colours above which it is suspect
            (default 25).
        reference: expected colours (SAMPLE_ID and LAB_* or XYZ_*) instead of the layout's.
        layout_name: recorded in `out`; default the name of the layout's file.
        on_progress: called with a :class:`Progress` for every step.
        interrupt: stops the read after the running scan.

    The callbacks cannot call the table. One that raises stops the read after the running
    scan, keeping what was read, and so does Ctrl-C; the exception (KeyboardInterrupt) comes
    out of :func:`read`.

    Raises:
        MeasurementFileError: `out` holds the chart or a part of it already and neither
            `resume`, `from_strip` nor `force` says what to do; it cannot be resumed; it was
            read with another instrument; another read writes it.
        ChartInterrupted: `interrupt` was set.
        ReadingError: a strip could not be read as the layout has it.
        PlacementError: a strip lies out of the table's reach.
        ChartFileError: `out` cannot be written, or is one of the files read.
        ChartTableError: the driver failed.
    """
    if placement.layout is not layout:
        raise ValueError("the placement is another layout's")
    if resume and from_strip is not None:
        raise ValueError("a read resumes or starts from a strip, not both")
    if strips is not None and (resume or from_strip is not None):
        raise ValueError("a read reads strips again, or resumes or starts from a strip, not both")
    if resume and force:
        raise ValueError("resume and force exclude each other")
    lib = layout._lib
    settings = _chartlib.ReadSettings()
    lib.q5chart_read_settings_default(ctypes.byref(settings))
    if from_strip is not None:
        settings.mode = _FROM_STRIP
        settings.firstStrip = layout.strip_index(from_strip)
    elif resume:
        settings.mode = _RESUME
    elif strips is not None:
        if isinstance(strips, (str, bytes)):
            raise TypeError("strips is a list of strips, not %r" % (strips,))
        chosen = [layout.strip_index(strip) for strip in strips]
        if not chosen:
            raise ValueError("no strips were chosen to read again")
        settings.mode = _STRIPS
        strip_array = (ctypes.c_int * len(chosen))(*chosen)
        settings.strips = ctypes.cast(strip_array, ctypes.POINTER(ctypes.c_int))
        settings.stripCount = len(chosen)
    settings.force = 1 if force else 0
    settings.calibrate = 1 if calibrate else 0
    if isinstance(retries, bool) or not isinstance(retries, int):
        raise TypeError("retries is a whole number, not %r" % (retries,))
    settings.retries = retries
    settings.strict = 1 if strict else 0
    if check_de is not None:
        settings.checkLimit = float(check_de)
    # Kept referenced until the read returns.
    reference_data = None if reference is None else path_argument(reference, "the reference")
    if layout_name is None and layout.path is not None:
        layout_name = os.path.basename(layout.path)
    name_data = None if layout_name is None else path_argument(layout_name, "the layout's name")
    settings.reference = reference_data
    settings.layoutName = name_data
    out_data = path_argument(out, "the measurement file")

    def work(context: Context, driver: int, calls: _Callbacks) -> int:
        def progress(event: Any) -> None:
            e = event.contents
            kind = ProgressKind(e.kind) if e.kind in _PROGRESS_KINDS else e.kind
            calls.host(on_progress, Progress(kind, None if e.strip < 0 else e.strip, e.number,
                                             e.of, e.attempt, decode_text(e.text)))

        def kept(strip: int, count: int, strips: int) -> None:
            calls.host(on_strip, StripKept(None if strip < 0 else strip, count, strips))

        settings.progress = calls.c_callback(_chartlib.PROGRESS_CALLBACK, progress)
        settings.stripKept = calls.c_callback(_chartlib.STRIP_KEPT_CALLBACK, kept)
        return int(lib.q5chart_read(context.handle, driver, layout._handle, placement._handle,
                                    out_data, ctypes.byref(settings)))

    _on_table(table, interrupt, work)
