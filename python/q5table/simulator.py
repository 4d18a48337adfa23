# SPDX-License-Identifier: MIT
"""The simulated world behind the simulated-table build, for demos and tests.

The simulated-table build of the library (libq5table_sim) keeps its world in libq5sim,
beside it. :class:`Simulator` reaches that world's C control API: which instrument sits in
the head, the chart on the table and the colours it should measure, the clock, dirt on the
white tile. The world's positions are millimetres in the table's own coordinates, so read
a chart with the table's unit set to "mm".
"""

from __future__ import annotations

import ctypes
import os
import sys
from typing import TYPE_CHECKING, Any, List, Optional, Tuple, Union

from .samples import WAVELENGTHS, Lab
from .table import ChartRow, Table

if TYPE_CHECKING:
    from .chart import Layout

_D = ctypes.c_double
_DP = ctypes.POINTER(ctypes.c_double)
_FP = ctypes.POINTER(ctypes.c_float)

# The functions wrapped here, with their C prototypes; every other q5sim function is reached
# through Simulator.function().
_PROTOTYPES = {
    "q5sim_reset": (None, ()),
    "q5sim_set_real_time": (None, (ctypes.c_int,)),
    "q5sim_now_ms": (ctypes.c_uint64, ()),
    "q5sim_advance_ms": (None, (_D,)),
    "q5sim_instrument_in_head": (ctypes.c_int, (ctypes.c_int,)),
    "q5sim_set_instrument_in_head": (ctypes.c_int, (ctypes.c_int, ctypes.c_int)),
    "q5sim_head_position": (ctypes.c_int, (ctypes.c_int, _DP, _DP)),
    "q5sim_set_tile_dirt": (ctypes.c_int, (ctypes.c_int, _D)),
    "q5sim_tile_spectrum": (None, (_FP,)),
    "q5sim_chart_rows": (ctypes.c_int, (ctypes.c_int,)),
    "q5sim_chart_columns": (ctypes.c_int, (ctypes.c_int,)),
    "q5sim_chart_patch_centre": (
        ctypes.c_int,
        (ctypes.c_int, ctypes.c_int, ctypes.c_int, _DP, _DP),
    ),
    "q5sim_chart_patch_lab": (ctypes.c_int, (ctypes.c_int, ctypes.c_int, ctypes.c_int, _FP)),
    "q5sim_chart_row_scan_line": (ctypes.c_int, (ctypes.c_int, ctypes.c_int, _DP, _DP, _DP, _DP)),
    "q5sim_move_head_by_hand": (ctypes.c_int, (ctypes.c_int, _D, _D)),
    "q5sim_printer_space": (ctypes.c_int, (ctypes.c_char_p,)),
    "q5sim_printer_channels": (ctypes.c_int, (ctypes.c_int,)),
    "q5sim_print_chart": (
        ctypes.c_int,
        (ctypes.c_int, ctypes.c_int, _D, _D, _D, _D, ctypes.c_int, _DP, ctypes.c_int, _DP),
    ),
    "q5sim_place_chart": (ctypes.c_int, (ctypes.c_int, _D, _D, _D, _D)),
    "q5sim_chart_error": (ctypes.c_char_p, ()),
    "q5sim_printed_chart_on_table": (ctypes.c_int, (ctypes.c_int,)),
    "q5sim_chart_to_table": (ctypes.c_int, (ctypes.c_int, _D, _D, _DP, _DP)),
    "q5sim_print_sheet": (
        ctypes.c_int,
        (ctypes.c_int, ctypes.c_int, ctypes.c_int, _D, _D, _D, _D, ctypes.c_int, _DP,
         ctypes.c_int, _DP),
    ),
    "q5sim_place_sheet": (ctypes.c_int, (ctypes.c_int, ctypes.c_int, _D, _D, _D, _D)),
    "q5sim_remove_sheet": (ctypes.c_int, (ctypes.c_int, ctypes.c_int)),
    "q5sim_printed_sheets": (
        ctypes.c_int, (ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.c_int)
    ),
    "q5sim_sheet_on_table": (ctypes.c_int, (ctypes.c_int, ctypes.c_int)),
    "q5sim_sheet_to_table": (ctypes.c_int, (ctypes.c_int, ctypes.c_int, _D, _D, _DP, _DP)),
}


def _named(sheet: Optional[int]) -> str:
    """How a refusal names what it refuses: "the chart", or "sheet 2"."""
    return "the chart" if sheet is None else "sheet %d" % sheet


def simulator_path(table_library: str) -> str:
    """Where the world library of a simulated-table build lies: beside that build."""
    if sys.platform.startswith("win"):
        name = "q5sim.dll"
    elif sys.platform == "darwin":
        name = "libq5sim.dylib"
    else:
        name = "libq5sim.so"
    return os.path.join(os.path.dirname(os.path.abspath(table_library)), name)


class Simulator:
    """The simulated world of one simulated-table build.

    Args:
        table: an open :class:`Table` on the simulated-table build, or the path of that build.
    """

    def __init__(self, table: Union[Table, str]):
        library = table.library_path if isinstance(table, Table) else os.fspath(table)
        path = simulator_path(library)
        if not os.path.exists(path):
            raise FileNotFoundError(
                "no simulated world beside %s (looked for %s): is it the simulated-table build?"
                % (library, path)
            )
        # The same file the table library links, so the same world as the table's.
        self._dll = ctypes.CDLL(path)
        self.path = path

    def function(
        self, name: str, restype: Any = ctypes.c_int, argtypes: Optional[List[Any]] = None
    ) -> Any:
        """The q5sim C function `name`, for controls this class does not wrap (faults)."""
        try:
            fn = getattr(self._dll, name)
        except AttributeError:
            raise AttributeError("%s has no function %s" % (self.path, name)) from None
        fn.restype = restype
        if argtypes is not None:
            fn.argtypes = argtypes
        return fn

    def _call(self, name: str, *args: Any) -> Any:
        restype = _PROTOTYPES[name][0]
        result = self._call_quiet(name, *args)
        if restype is ctypes.c_int and result == -1:
            raise ValueError("%s refused %r" % (name, args))
        return result

    def reset(self) -> None:
        """Rebuilds the world in its documented default. Close the table first: a table the
        library holds open belongs to the old world."""
        self._call("q5sim_reset")

    def set_real_time(self, on: bool) -> None:
        """Real time makes every simulated wait last as long for real (demonstrations); the
        default virtual time runs a scan in milliseconds."""
        self._call("q5sim_set_real_time", 1 if on else 0)

    def now_ms(self) -> int:
        """Simulated milliseconds since the world was built."""
        return int(self._call("q5sim_now_ms"))

    def advance_ms(self, milliseconds: float) -> None:
        """Lets simulated time pass."""
        self._call("q5sim_advance_ms", float(milliseconds))

    def instrument_in_head(self, table: int = 0) -> int:
        """Index of the instrument in the table's head ("Ostrel0" is 0); -1 for none."""
        return int(self._call("q5sim_instrument_in_head", table))

    def set_instrument_in_head(self, instrument: int, table: int = 0) -> None:
        """Puts an instrument in the head (-1 empties it)."""
        self._call("q5sim_set_instrument_in_head", table, instrument)

    def head_position(self, table: int = 0) -> Tuple[float, float]:
        """Where the head is now, in millimetres."""
        x, y = _D(), _D()
        self._call("q5sim_head_position", table, ctypes.byref(x), ctypes.byref(y))
        return x.value, y.value

    def set_tile_dirt(self, darkening: float, table: int = 0) -> None:
        """Dirt where the calibration's dirt check looks (0 cleans the tile)."""
        self._call("q5sim_set_tile_dirt", table, float(darkening))

    def tile_spectrum(self) -> List[float]:
        """The clean white tile's spectrum: the white base of the factory."""
        values = (ctypes.c_float * len(WAVELENGTHS))()
        self._call("q5sim_tile_spectrum", values)
        return list(values)

    def move_head_by_hand(self, x: float, y: float, table: int = 0) -> None:
        """Pushes the head to (x, y) mm by hand, as a user teaching a chart's place does; only
        while the motors are free (the library released the hold)."""
        self._call("q5sim_move_head_by_hand", table, float(x), float(y))

    def print_chart(self, layout: "Layout", x: float = 100.0, y: float = 100.0,
                    degrees: float = 0.0, scale: float = 1.0, table: int = 0,
                    sheet: Optional[int] = None) -> None:
        """Prints the chart of a :class:`~q5table.chart.Layout` on the simulated printer, as
        ``q5t --sim-chart`` does, and lays the sheet with its top-left corner at (x, y) mm,
        turned by `degrees` and scaled by `scale`. The chart of rows gives way to it. Every
        earlier sheet is taken away, and the layout's sheet k of a chart over several becomes
        the table's sheet k; with `sheet` (1 to 99) the layout is printed as the table's sheet
        of that number instead, taking only an earlier sheet of that number away, so that
        several sheets lie side by side (never one over another).

        Raises:
            ValueError: the printer cannot print it, or the sheet cannot lie there (the
                simulator's reason).
        """
        described = layout.sheet
        space = int(self._call_quiet("q5sim_printer_space", described.color_rep.encode("ascii")))
        channels = int(self._call_quiet("q5sim_printer_channels", space))
        if space < 0 or channels < 0:
            raise ValueError("the simulated printer cannot print %s" % described.color_rep)
        values: List[float] = []
        # The code strip is printed with the chart, after the layout's patches.
        drawn = list(layout.patches) + list(layout.code_patches)
        for patch in drawn:
            values += [patch.x, patch.y] + list((patch.values + (0.0,) * 4)[:channels])
        marks: List[float] = []
        for mark in layout.marks:
            if mark.size > 0.0 and mark.line > 0.0:
                marks += [mark.x, mark.y, mark.size, mark.line]
        patches = (_D * len(values))(*values)
        crosses = (_D * max(1, len(marks)))(*marks)
        arguments = (space, described.paper_width, described.paper_height,
                     described.patch_width, described.patch_height, len(drawn),
                     patches, len(marks) // 4, crosses)
        if sheet is None and layout.sheet_number == 1:
            printed = self._call_quiet("q5sim_print_chart", table, *arguments)
        else:
            # Sheet k of a chart over several is the table's sheet k, as q5t lays it.
            number = layout.sheet_number if sheet is None else int(sheet)
            if sheet is None:
                for earlier in self.sheets(table):
                    self.remove_sheet(earlier, table)
            printed = self._call_quiet("q5sim_print_sheet", table, number, *arguments)
        if printed != 0:
            raise ValueError("the simulated printer cannot print %s: %s"
                             % (_named(sheet), self._chart_error()))
        self.place_chart(x, y, degrees, scale, table, sheet)

    def place_chart(self, x: float, y: float, degrees: float = 0.0, scale: float = 1.0,
                    table: int = 0, sheet: Optional[int] = None) -> None:
        """Lays the printed sheet elsewhere: its top-left corner at (x, y) mm. With `sheet`,
        that sheet of the table's (refused where it would overlap another)."""
        if sheet is None:
            placed = self._call_quiet("q5sim_place_chart", table, float(x), float(y),
                                      float(degrees), float(scale))
        else:
            placed = self._call_quiet("q5sim_place_sheet", table, int(sheet), float(x),
                                      float(y), float(degrees), float(scale))
        if placed != 0:
            raise ValueError("%s cannot lie on the simulated table at %.2f,%.2f turned "
                             "by %.2f degrees: %s"
                             % (_named(sheet), x, y, degrees, self._chart_error()))

    def sheets(self, table: int = 0) -> List[int]:
        """The numbers of the printed sheets (on the table or not), in order."""
        count = int(self._call("q5sim_printed_sheets", table, None, 0))
        numbers = (ctypes.c_int * max(1, count))()
        self._call("q5sim_printed_sheets", table, numbers, count)
        return list(numbers)[:count]

    def sheet_on_table(self, sheet: int, table: int = 0) -> bool:
        """Whether sheet `sheet` lies on the table."""
        return int(self._call("q5sim_sheet_on_table", table, int(sheet))) == 1

    def remove_sheet(self, sheet: int, table: int = 0) -> None:
        """Takes sheet `sheet` off the table and away."""
        self._call("q5sim_remove_sheet", table, int(sheet))

    def chart_to_table(self, x: float, y: float, table: int = 0,
                       sheet: Optional[int] = None) -> Tuple[float, float]:
        """Where a point of the printed sheet (mm from its top-left corner) lies on the
        table; with `sheet`, of that sheet."""
        tx, ty = _D(), _D()
        if sheet is None:
            self._call("q5sim_chart_to_table", table, float(x), float(y), ctypes.byref(tx),
                       ctypes.byref(ty))
        else:
            self._call("q5sim_sheet_to_table", table, int(sheet), float(x), float(y),
                       ctypes.byref(tx), ctypes.byref(ty))
        return tx.value, ty.value

    def teaching_points(self, layout: "Layout", table: int = 0,
                        sheet: Optional[int] = None) -> List[Tuple[float, float]]:
        """Where the layout's teaching patches lie on the table, the points a user would
        teach (``q5t teach --from-simulator``): for :meth:`Placement.from_points
        <q5table.chart.Placement.from_points>`. With `sheet`, on that sheet of the table."""
        if sheet is None and self._call_quiet("q5sim_printed_chart_on_table", table) != 1:
            raise ValueError("no printed chart lies on the simulated table (print_chart)")
        if sheet is not None and self._call_quiet("q5sim_sheet_on_table", table, sheet) != 1:
            raise ValueError("sheet %d does not lie on the simulated table (print_chart)"
                             % sheet)
        return [self.chart_to_table(p.x, p.y, table, sheet) for p in layout.teaching_patches]

    def _chart_error(self) -> str:
        text = self._call_quiet("q5sim_chart_error")
        return text.decode("utf-8", "replace") if text else ""

    def _call_quiet(self, name: str, *args: Any) -> Any:
        """A call whose -1 the caller explains itself."""
        restype, argtypes = _PROTOTYPES[name]
        return self.function(name, restype, list(argtypes))(*args)

    def chart_size(self, table: int = 0) -> Tuple[int, int]:
        """Rows and columns of the chart on the table."""
        return int(self._call("q5sim_chart_rows", table)), int(
            self._call("q5sim_chart_columns", table)
        )

    def patch_lab(self, row: int, column: int, table: int = 0) -> Lab:
        """The colour a measurement of the patch should report."""
        lab = (ctypes.c_float * 3)()
        self._call("q5sim_chart_patch_lab", table, row, column, lab)
        return Lab(*lab)

    def patch_centre(self, row: int, column: int, table: int = 0) -> Tuple[float, float]:
        """The centre of a patch, in millimetres."""
        x, y = _D(), _D()
        self._call("q5sim_chart_patch_centre", table, row, column, ctypes.byref(x), ctypes.byref(y))
        return x.value, y.value

    def chart(self, table: int = 0) -> List[ChartRow]:
        """The chart's rows as scan lines in millimetres, each with its number of patches,
        ready for :meth:`Table.read_chart`."""
        rows, columns = self.chart_size(table)
        result = []
        for row in range(rows):
            sx, sy, ex, ey = _D(), _D(), _D(), _D()
            self._call(
                "q5sim_chart_row_scan_line",
                table,
                row,
                *(ctypes.byref(v) for v in (sx, sy, ex, ey)),
            )
            result.append(ChartRow((sx.value, sy.value), (ex.value, ey.value), columns))
        return result

    def expected_chart(self, table: int = 0) -> List[List[Lab]]:
        """The colour of every patch, row by row."""
        rows, columns = self.chart_size(table)
        return [[self.patch_lab(r, c, table) for c in range(columns)] for r in range(rows)]
