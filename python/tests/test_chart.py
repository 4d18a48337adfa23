# SPDX-License-Identifier: MIT
"""q5table.chart on the simulated table: a chart laid out, taught and read through the chart
library over the Table's own driver gives q5t's files byte for byte; a read interrupted from
a callback resumes to the same file; the library's failures are the package's errors with
the library's texts, the texts q5t prints."""

import ctypes
import math
import os
import struct
import subprocess
import threading

import pytest

from q5table import (
    ChartErrorCode,
    ChartFileError,
    ChartInterrupted,
    ChartSettingError,
    ChartTableError,
    LibraryLoadError,
    MeasurementFileError,
    PlacementError,
    ReadingError,
    chart,
)
from q5table.chart import Interrupt, Placement, ProgressKind

from conftest import run_python, write_target

BIN_DIR = os.environ.get("Q5T_BIN_DIR")
# Where the printed sheet lies: its top-left corner at (40, 30) mm, turned by a degree.
PLACED = (40.0, 30.0, 1.0)
# 40 patches of 10 x 8 mm on A5: three strips.
LAYOUT_SETTINGS = dict(paper="A5", patch=(10, 8), min_de=12)
Q5T_LAYOUT = ["--paper", "A5", "--patch", "10x8", "--min-de", "12"]
# When the file was written and calibrated: a resumed read calibrates again, so which
# calibration read which strip differs from an uninterrupted read's too.
TIMES = ("CREATED\t", "CALIBRATION_TIME\t", "CALIBRATION_BY_STRIP\t")


def _without_times(path):
    """The file's lines, the times at which it was written and calibrated left out."""
    with open(str(path)) as file:
        return [line.split("\t")[0] if line.startswith(TIMES) else line
                for line in file.read().splitlines()]


def _keyword(path, name):
    for line in _without_times(path):
        if line.startswith(name + "\t") or line.startswith(name + " "):
            return line.split(None, 1)[1].strip('"')
    return None


def _q5t(folder, *args):
    """q5t in `folder`, on a simulated table kept there from one q5t to the next."""
    if not BIN_DIR:
        pytest.skip("Q5T_BIN_DIR is not set: run through CTest")
    env = dict(os.environ, Q5SIM_STATE=str(folder / "table"))
    return subprocess.run([os.path.join(BIN_DIR, "q5t")] + list(args), cwd=str(folder),
                          env=env, capture_output=True, text=True, timeout=300)


class Stop(Exception):
    pass


class Printed:
    """A chart laid out in the current folder, printed on the simulated table and laid as
    PLACED, with the placement its teaching patches give."""

    def __init__(self, world, strips_of=40):
        write_target("target.ti1", strips_of)
        self.layout = chart.layout("target.ti1", "chart.cgats", **LAYOUT_SETTINGS)
        world.print_chart(self.layout, *PLACED)
        self.points = world.teaching_points(self.layout)
        self.placement = Placement.from_points(self.layout, self.points)


@pytest.fixture
def printed(table, world, chart_library, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    return Printed(world)


def test_sheets_lie_side_by_side_and_each_is_read_where_it_lies(table, world, chart_library,
                                                               tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    write_target("target.ti1", 40)
    layout = chart.layout("target.ti1", "chart.cgats", **LAYOUT_SETTINGS)
    # The same chart twice, as sheets 1 and 2 of the table, A5 beside A5.
    world.print_chart(layout, 40.0, 30.0, 0.0, sheet=1)
    world.print_chart(layout, 300.0, 30.0, 0.0, sheet=2)
    assert world.sheets() == [1, 2] and world.sheet_on_table(1) and world.sheet_on_table(2)
    with pytest.raises(ValueError, match=r"^sheet 2 cannot lie on the simulated table at "
                       r"200\.00,30\.00 turned by 0\.00 degrees: the paper would overlap "
                       r"sheet 1$"):
        world.place_chart(200.0, 30.0, sheet=2)
    first = world.teaching_points(layout, sheet=1)
    second = world.teaching_points(layout, sheet=2)
    assert first == world.teaching_points(layout), "the sheet is sheet 1"
    for a, b in zip(first, second):
        assert b == pytest.approx((a[0] + 260.0, a[1]))
    # Sheet 2 read where it was taught.
    chart.read(table, layout, Placement.from_points(layout, second), "second.ti3")
    assert _keyword("second.ti3", "STRIPS_READ") == "3 of 3"
    world.remove_sheet(1)
    assert world.sheets() == [2]
    with pytest.raises(ValueError, match="^sheet 1 does not lie on the simulated table"):
        world.teaching_points(layout, sheet=1)
    # Printing without a sheet number takes every sheet away.
    world.print_chart(layout, *PLACED)
    assert world.sheets() == [1]
    # Sheet k of a chart over several is the table's sheet k.
    write_target("large.ti1", 400)
    large = chart.layout("large.ti1", "large.cgats", sheets=0, **LAYOUT_SETTINGS).sheets
    world.print_chart(large[1], 40.0, 30.0, 0.0)
    assert world.sheets() == [2]
    world.print_chart(large[0], 300.0, 30.0, 0.0, sheet=1)
    assert world.sheets() == [1, 2]


def test_python_and_q5t_write_the_same_files_of_the_same_chart(table, world, chart_library,
                                                              tmp_path, monkeypatch):
    theirs, ours = tmp_path / "q5t", tmp_path / "python"
    for folder in (theirs, ours):
        folder.mkdir()
        write_target(folder / "target.ti1", 40)
    steps = [
        ["layout", "target.ti1", "--out", "chart"] + Q5T_LAYOUT,
        ["--sim-chart", "chart.cgats", "--sim-placement", "%g,%g,%g" % PLACED, "teach",
         "--layout", "chart.cgats", "--from-simulator"],
        ["read-chart", "--layout", "chart.cgats", "--placement", "chart.placement"],
    ]
    for step in steps:
        run = _q5t(theirs, *step)
        assert run.returncode == 0, " ".join(step) + "\n" + run.stderr

    # The same steps through the package, in a world of this process in the same state.
    monkeypatch.chdir(ours)
    layout = chart.layout("target.ti1", "chart.cgats", **LAYOUT_SETTINGS)
    world.print_chart(layout, *PLACED)
    placement = Placement.from_points(layout, world.teaching_points(layout))
    placement.write("chart.placement")
    chart.read(table, layout, placement, "chart.ti3")
    for name in ("chart.cgats", "chart.placement", "chart.ti3"):
        assert _without_times(ours / name) == _without_times(theirs / name), name
    assert layout.strips == 3 and _keyword(ours / "chart.ti3", "STRIPS_READ") == "3 of 3"
    assert _keyword(ours / "chart.ti3", "NUMBER_OF_SETS") == "40"

    # The layout as the package sees it is the file's.
    assert layout.path == "chart.cgats" and layout.target_patches == 40
    assert sum(layout.strip_patches(s) for s in range(layout.strips)) == 40 + layout.spacers
    assert layout.strip_patches("C") == layout.strip_patches(2)
    patches = layout.patches
    assert len(patches) == 40 + layout.spacers
    assert [p.id for p in patches[:3]] == ["1", "2", "3"]
    assert all(len(p.values) == 3 for p in patches)
    assert [t.location for t in layout.teaching_patches] == [
        "A1", "A%d" % layout.strip_patches(0), "C1"]
    # The picture is the paper at the resolution asked for.
    layout.write_picture("chart.png", dpi=100, label="test chart")
    with open("chart.png", "rb") as picture:
        head = picture.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", head[16:24])
    assert (width, height) == (round(210 / 25.4 * 100), round(148 / 25.4 * 100))


def test_a_target_too_large_for_a_sheet_is_laid_over_several(table, world, chart_library,
                                                              tmp_path, monkeypatch):
    theirs, ours = tmp_path / "q5t", tmp_path / "python"
    for folder in (theirs, ours):
        folder.mkdir()
        write_target(folder / "large.ti1", 400)
    run = _q5t(theirs, "layout", "large.ti1", "--out", "large", "--dpi", "50", *Q5T_LAYOUT)
    assert run.returncode == 0, run.stderr
    monkeypatch.chdir(ours)

    # Kept to one sheet by default, as before charts spanned several.
    with pytest.raises(ChartSettingError, match="400 patches .*do not fit on A5"):
        chart.layout("large.ti1", "large.cgats", **LAYOUT_SETTINGS)
    first = chart.layout("large.ti1", "large.cgats", sheets=0, **LAYOUT_SETTINGS)
    assert _without_times(ours / "large.cgats") == _without_times(theirs / "large.cgats")

    count = first.sheet_count
    assert count == 2 and first.sheet_number == 1
    sheets = first.sheets
    assert [s.sheet_number for s in sheets] == list(range(1, count + 1))
    held = [s.target_patches for s in sheets]
    assert sum(held) == 400 and max(held) - min(held) <= 1
    assert all(s.sheet_count == count and s.path == "large.cgats" for s in sheets)
    assert "sheet 2 of 2" in repr(sheets[1])

    # The target's order over the sheets, and each patch where its sheet prints it.
    order = first.chart_patches
    assert [sample for sample, _ in order] == [str(i) for i in range(1, 401)]
    for sample, sheet in order[::37]:
        place = first.find_patch(sample)
        assert place is not None and place.sheet == sheet
        assert [p.location for p in sheets[sheet - 1].patches if p.id == sample] == [
            place.location]
    assert first.find_patch("401") is None

    # Read from the file: a sheet at a time, the whole file refused without one.
    with pytest.raises(ChartFileError, match="over 2 sheets"):
        chart.Layout.read("large.cgats")
    second = chart.Layout.read("large.cgats", sheet=2)
    assert second.sheet_number == 2
    assert [p.id for p in second.patches] == [p.id for p in sheets[1].patches]
    with pytest.raises(ValueError, match="no sheet 3"):
        chart.Layout.read("large.cgats", sheet=3)

    # A sheet is taught, placed and read as a chart of one sheet is.
    world.print_chart(second, *PLACED)
    placement = Placement.from_points(second, world.teaching_points(second))
    chart.read(table, second, placement, "sheet2.ti3")
    assert os.path.exists("sheet2.ti3")
    assert _keyword("sheet2.ti3", "STRIPS_BY_SHEET") == "2: A-L"

    # Sheet 1 into the same file, beside sheet 2: the whole target, in its order.
    world.print_chart(sheets[0], *PLACED)
    placement = Placement.from_points(sheets[0], world.teaching_points(sheets[0]))
    chart.read(table, sheets[0], placement, "sheet2.ti3")
    assert _keyword("sheet2.ti3", "SHEETS_READ") == "2 of 2"
    assert _keyword("sheet2.ti3", "INCOMPLETE") is None
    with open("sheet2.ti3") as file:
        lines = file.read().splitlines()
    sets = lines[lines.index("BEGIN_DATA") + 1:lines.index("END_DATA")]
    assert [line.split()[0].strip('"') for line in sets] == [str(i) for i in range(1, 401)]


def test_teaching_through_callbacks_finds_where_the_sheet_lies(table, world, printed):
    layout, points = printed.layout, printed.points
    table.unit = "in"
    questions, taught = [], []

    def bring_the_head(question):
        questions.append(question)
        world.move_head_by_hand(*points[question.index])

    placement = chart.teach(table, layout, on_question=bring_the_head, on_taught=taught.append)
    assert [(q.index, q.location) for q in questions] == [
        (i, t.location) for i, t in enumerate(layout.teaching_patches)]
    assert all(q.where for q in questions)
    assert [t.location for t in taught] == [q.location for q in questions]
    for found, point in zip(taught, points):
        # The head's position, in whole table units of 0.1 mm.
        assert abs(found.x - point[0]) < 0.11 and abs(found.y - point[1]) < 0.11
    assert abs(placement.origin[0] - PLACED[0]) < 0.2
    assert abs(placement.origin[1] - PLACED[1]) < 0.2
    assert abs(placement.degrees - PLACED[2]) < 0.05
    # The chart library works in millimetres; the table's own unit is put back.
    assert table.unit == "in"

    # A callback that raises after the last patch was taught: the exception, no placement.
    def stop_after_the_last(found):
        if found.index == 2:
            raise Stop("after " + found.location)

    with pytest.raises(Stop, match="after C1"):
        chart.teach(table, layout, on_question=bring_the_head, on_taught=stop_after_the_last)

    # Asked again and again: not yet twice, then there.
    waits = []

    def answered(milliseconds):
        waits.append(milliseconds)
        if len(waits) % 3:
            return False
        world.move_head_by_hand(*points[len(waits) // 3 - 1])
        return True

    placement = chart.teach(table, layout, on_question=lambda q: None, answered=answered)
    assert len(waits) == 9 and all(w > 0 for w in waits)
    assert abs(placement.degrees - PLACED[2]) < 0.05


def test_the_instruments_button_answers_and_a_chart_of_one_strip_asks_twice(table, world,
                                                                            printed):
    layout, points = printed.layout, printed.points
    key = world.function("q5sim_instruments_set_key_pressed",
                         argtypes=[ctypes.c_int, ctypes.c_int])
    head = world.instrument_in_head()

    def press(down):
        assert key(head, 1 if down else 0) == 0

    asked, polls = [], []

    def answered(milliseconds):
        # The button let go, then pressed with the head over the patch: a press answers.
        polls.append(milliseconds)
        if len(polls) > 20:
            raise AssertionError("no press was taken for an answer")
        down = len(polls) % 2 == 0
        if down:
            world.move_head_by_hand(*points[asked[-1].index])
        press(down)
        # Not answered from here: both ways of saying so.
        return None if down else False

    placement = chart.teach(table, layout, on_question=asked.append, answered=answered)
    press(False)
    assert [q.index for q in asked] == [0, 1, 2] and len(polls) == 6
    assert abs(placement.degrees - PLACED[2]) < 0.05

    # One strip: its first patch fixes two of the three points, and is asked for once.
    write_target("short.ti1", 8)
    short = chart.layout("short.ti1", "short.cgats", **LAYOUT_SETTINGS)
    assert short.strips == 1
    world.print_chart(short, *PLACED)
    short_points = world.teaching_points(short)
    assert short_points[2] == short_points[0]
    asked.clear()
    placement = chart.teach(table, short, on_question=lambda q: (
        asked.append(q), world.move_head_by_hand(*short_points[q.index])))
    assert [q.index for q in asked] == [0, 1]
    assert abs(placement.degrees - PLACED[2]) < 0.05


@pytest.mark.parametrize("how", ["interrupt", "raise", "call the table"])
def test_a_teaching_stopped_from_a_callback(table, world, printed, how):
    layout, points = printed.layout, printed.points
    interrupt = Interrupt()
    taught = []

    def ask(question):
        if question.index == 1:
            if how == "interrupt":
                interrupt.set()
            elif how == "raise":
                raise Stop(question.location)
            else:
                table.position
        world.move_head_by_hand(*points[question.index])

    expected = {"interrupt": ChartInterrupted, "raise": Stop, "call the table": RuntimeError}
    with pytest.raises(expected[how]) as caught:
        chart.teach(table, layout, on_question=ask, on_taught=taught.append,
                    interrupt=interrupt)
    assert len(taught) == 1
    if how == "raise":
        assert str(caught.value) == layout.teaching_patches[1].location
    if how != "interrupt":
        # The library was asked to stop, and says so beneath the callback's exception.
        assert isinstance(caught.value.__cause__, ChartInterrupted)
    else:
        assert caught.value.code == ChartErrorCode.INTERRUPTED and str(caught.value)
    # The request stays until withdrawn: the next teaching stops at once.
    if how == "interrupt":
        with pytest.raises(ChartInterrupted):
            chart.teach(table, layout, on_question=ask, interrupt=interrupt)
        interrupt.clear()
    # The table and the library go on.
    assert table.position is not None
    placement = chart.teach(table, layout, on_question=lambda q: world.move_head_by_hand(
        *points[q.index]), interrupt=interrupt)
    assert abs(placement.degrees - PLACED[2]) < 0.05


@pytest.mark.parametrize("how", ["interrupt", "another thread", "raise"])
def test_a_read_stopped_from_a_callback_resumes_to_the_same_file(table, printed, how):
    layout, placement = printed.layout, printed.placement
    chart.read(table, layout, placement, "whole.ti3")
    whole = _without_times("whole.ti3")

    interrupt = Interrupt()
    kept = []

    def stop_after_the_second_strip(event):
        kept.append(event)
        if event.kept == 2:
            if how == "raise":
                raise Stop("enough")
            if how == "interrupt":
                interrupt.set()
            else:
                # Set by another thread while the read waits in the library.
                stopper = threading.Thread(target=interrupt.set)
                stopper.start()
                stopper.join()

    with pytest.raises(Stop if how == "raise" else ChartInterrupted) as caught:
        chart.read(table, layout, placement, "part.ti3", on_strip=stop_after_the_second_strip,
                   interrupt=interrupt)
    if how == "raise":
        assert isinstance(caught.value.__cause__, ChartInterrupted)
    assert [(e.strip, e.kept, e.strips) for e in kept] == [(None, 0, 3), (0, 1, 3), (1, 2, 3)]
    # The file holds the two strips read.
    assert _keyword("part.ti3", "STRIPS_READ") == "2 of 3"
    sets = int(_keyword("part.ti3", "NUMBER_OF_SETS"))
    assert 0 < sets < 40

    # A read of the whole chart refuses the part; a resume with the request still standing
    # stops before it reads anything.
    with pytest.raises(MeasurementFileError) as refused:
        chart.read(table, layout, placement, "part.ti3")
    assert refused.value.code == ChartErrorCode.OUTPUT_PARTIAL and "part.ti3" in str(refused.value)
    if how != "raise":
        with pytest.raises(ChartInterrupted):
            chart.read(table, layout, placement, "part.ti3", resume=True, interrupt=interrupt)
        assert int(_keyword("part.ti3", "NUMBER_OF_SETS")) == sets
        interrupt.clear()

    scans = []
    chart.read(table, layout, placement, "part.ti3", resume=True, interrupt=interrupt,
               on_progress=lambda p: scans.append(p.strip) if p.kind == ProgressKind.READING
               else None)
    assert scans == [2]
    assert _without_times("part.ti3") == whole

    # The last strip again, the others kept.
    scans.clear()
    chart.read(table, layout, placement, "part.ti3", from_strip="C",
               on_progress=lambda p: scans.append(p.strip) if p.kind == ProgressKind.READING
               else None)
    assert scans == [2]
    assert _without_times("part.ti3") == whole

    # Chosen strips again, by letters or index, the others kept; without a file, refused.
    scans.clear()
    chart.read(table, layout, placement, "part.ti3", strips=["C", 0],
               on_progress=lambda p: scans.append(p.strip) if p.kind == ProgressKind.READING
               else None)
    assert scans == [0, 2]
    assert _without_times("part.ti3") == whole
    with pytest.raises(ChartSettingError, match="no measurement file 'none.ti3'"):
        chart.read(table, layout, placement, "none.ti3", strips=["B"])
    assert not os.path.exists("none.ti3")


CTRL_C_DURING_A_READ = """
    import signal, threading, time, _thread
    from q5table import Table, chart
    from q5table.simulator import Simulator

    layout = chart.layout("target.ti1", "chart.cgats", **{settings!r})
    with Table() as table:
        world = Simulator(table)
        world.print_chart(layout, *{placed!r})
        placement = chart.Placement.from_points(layout, world.teaching_points(layout))
        table.unit = "mm"
        # Each scan as long as the table takes (the sheet's code strip about 1.8 s, then a
        # strip about 2 s): Ctrl-C comes while the first strip is scanned, late in it so that
        # a slow machine cannot make it come before, and the read was given no callbacks that
        # could see it.
        world.set_real_time(True)

        def ctrl_c_once_the_read_runs():
            while signal.getsignal(signal.SIGINT) is signal.default_int_handler:
                time.sleep(0.01)
            time.sleep(3.5)
            _thread.interrupt_main()

        threading.Thread(target=ctrl_c_once_the_read_runs).start()
        try:
            chart.read(table, layout, placement, "chart.ti3", calibrate=False)
            print("READ WHOLE")
        except KeyboardInterrupt as exc:
            print("STOPPED", type(exc.__cause__).__name__)
        print("HANDLER", signal.getsignal(signal.SIGINT) is signal.default_int_handler)
        print([line.strip() for line in open("chart.ti3") if line.startswith("STRIPS_READ")][0])
        world.set_real_time(False)
        chart.read(table, layout, placement, "chart.ti3", resume=True)
"""


def test_ctrl_c_stops_a_read_given_no_callbacks_after_the_running_scan(sim_library, lib_dir,
                                                                        tmp_path):
    write_target(tmp_path / "target.ti1", 40)
    result = run_python(
        CTRL_C_DURING_A_READ.format(settings=LAYOUT_SETTINGS, placed=PLACED),
        cwd=str(tmp_path),
        env={"Q5TABLE_LIBRARY": sim_library,
             "Q5CHART_LIBRARY": os.path.join(lib_dir, "libq5chart.so.1")})
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "STOPPED ChartInterrupted", "HANDLER True", 'STRIPS_READ\t"1 of 3"']
    assert "Exception ignored" not in result.stderr
    assert _keyword(tmp_path / "chart.ti3", "STRIPS_READ") == "3 of 3"


def _q5t_error(folder, *args):
    """What q5t says of a failure, without its "q5t: "."""
    run = _q5t(folder, *args)
    assert run.returncode != 0, run.stdout
    line = run.stderr.strip().splitlines()[-1]
    assert line.startswith("q5t: "), run.stderr
    return line[len("q5t: "):]


def test_failures_are_the_packages_errors_with_the_texts_q5t_prints(table, printed, tmp_path):
    layout, points = printed.layout, printed.points
    placement = printed.placement
    placement.write("chart.placement")
    mirrored = [points[0], points[1],
                (2 * points[0][0] - points[2][0], 2 * points[0][1] - points[2][1])]
    wrong = [points[0], points[1], (points[2][0], points[2][1] + 20.0)]

    def corners(pts):
        return ["--corners"] + ["%.3f,%.3f" % tuple(p) for p in pts]

    def rounded(pts):
        return [tuple(float("%.3f" % v) for v in p) for p in pts]

    cases = [
        (lambda: chart.layout("missing.ti1", "x.cgats"), ChartFileError,
         ChartErrorCode.BAD_FILE, ["layout", "missing.ti1", "--out", "x"]),
        (lambda: chart.layout("chart.cgats", "x.cgats"), ChartFileError,
         ChartErrorCode.BAD_FILE, ["layout", "chart.cgats", "--out", "x"]),
        (lambda: chart.Layout.read("target.ti1"), ChartFileError, ChartErrorCode.BAD_FILE,
         ["read-chart", "--layout", "target.ti1", "--placement", "chart.placement"]),
        (lambda: Placement.read("chart.cgats", layout), ChartFileError,
         ChartErrorCode.BAD_FILE,
         ["read-chart", "--layout", "chart.cgats", "--placement", "chart.cgats"]),
        (lambda: Placement.from_points(layout, rounded(mirrored)), PlacementError,
         ChartErrorCode.PLACEMENT, ["read-chart", "--layout", "chart.cgats"] + corners(mirrored)),
        (lambda: Placement.from_points(layout, rounded(wrong)), PlacementError,
         ChartErrorCode.PLACEMENT, ["read-chart", "--layout", "chart.cgats"] + corners(wrong)),
    ]
    for call, cls, code, q5t_args in cases:
        with pytest.raises(cls) as caught:
            call()
        assert caught.value.code == code, q5t_args
        assert str(caught.value) == caught.value.text == _q5t_error(tmp_path, *q5t_args)
    assert "mirrored" in str(pytest.raises(PlacementError, Placement.from_points, layout,
                                           mirrored).value)


def test_failures_name_what_failed(table, world, printed):
    layout, placement = printed.layout, printed.placement
    # The driver's failure under the chart library, with the call and the driver's texts:
    # no instrument in the head when the table is first reached.
    world.set_instrument_in_head(-1)
    with pytest.raises(ChartTableError) as caught:
        chart.read(table, layout, placement, "chart.ti3")
    error = caught.value
    assert error.code == ChartErrorCode.TABLE and error.function.startswith("Q5_")
    assert error.last_error == "No q5 device connected to table"
    # A call that returns no code (Q5_GetOption) fails with -1.
    returned = "" if error.table_code == -1 else " with code %d" % error.table_code
    assert str(error) == "%s failed%s: %s" % (error.function, returned, error.last_error)
    assert error.table_code in (-1, 100)
    assert "Q5NotConnectedException" in error.extended_info
    world.set_instrument_in_head(0)

    chart.read(table, layout, placement, "chart.ti3")
    cases = [
        (lambda: chart.layout("target.ti1", "x.cgats", paper="B7"), ChartSettingError,
         ChartErrorCode.SETTING, "unknown paper 'B7'"),
        (lambda: chart.layout("target.ti1", "x.cgats", paper="A5", patch=100), ChartSettingError,
         ChartErrorCode.DOES_NOT_FIT, "40 patches do not fit on A5"),
        (lambda: chart.layout("target.ti1", "x.cgats", patch=(10, 2)), ChartSettingError,
         ChartErrorCode.SETTING, "the patch height (mm) runs from 3 to 100, not 2"),
        (lambda: chart.layout("target.ti1", "target.ti1"), ChartFileError,
         ChartErrorCode.OVERWRITE, "the layout would overwrite the target 'target.ti1'"),
        (lambda: layout.write_picture("x.png", depth=12), ChartSettingError,
         ChartErrorCode.SETTING, "the depth is 8 or 16 bits, not 12"),
        (lambda: placement.write("chart.cgats"), ChartFileError, ChartErrorCode.OVERWRITE,
         "chart.cgats"),
        (lambda: chart.read(table, layout, placement, "chart.cgats", force=True),
         ChartFileError, ChartErrorCode.OVERWRITE, "chart.cgats"),
        (lambda: chart.read(table, layout, placement, "chart.ti3"), MeasurementFileError,
         ChartErrorCode.OUTPUT_COMPLETE, "chart.ti3"),
        (lambda: chart.read(table, layout, placement, "chart.ti3", force=True, retries=101),
         ChartSettingError, ChartErrorCode.SETTING, "retries"),
        (lambda: chart.read(table, layout, placement, "chart.ti3", force=True,
                            reference="missing-reference.cgats"),
         ChartFileError, ChartErrorCode.BAD_FILE, "missing-reference.cgats"),
    ]
    for call, cls, code, says in cases:
        with pytest.raises(cls) as caught:
            call()
        assert caught.value.code == code, says
        assert says in str(caught.value)
    # Nothing refused touched the measurement file.
    assert _keyword("chart.ti3", "STRIPS_READ") == "3 of 3"

    # The instrument taken out of the head: the strips are no longer found, by the recognition
    # nor by geometry.
    world.set_instrument_in_head(-1)
    with pytest.raises(ReadingError) as caught:
        chart.read(table, layout, placement, "again.ti3", retries=0)
    assert caught.value.code == ChartErrorCode.READING
    # The code strip, scanned before the first strip, is the first found wanting.
    assert str(caught.value).startswith("the read stopped at the code strip: ")


def test_a_sheet_slid_after_teaching_is_refused_by_its_code_strip(table, world, printed):
    layout, placement = printed.layout, printed.placement
    code = layout.code_patches
    # Below the last strip, from under its first patch, one patch after the other; black first.
    first = min(layout.patches, key=lambda p: (p.x, -p.y))
    assert len(code) == 16
    assert all(c.y > max(p.y for p in layout.patches) for c in code)
    assert code[0].x == first.x
    assert [round(c.x - code[0].x, 6) for c in code] == [10.0 * i for i in range(16)]
    assert code[0].values == (0.0, 0.0, 0.0)
    # Slid one patch along its strips (the sheet turned by PLACED's degree).
    turn = math.radians(PLACED[2])
    world.place_chart(PLACED[0] + 10 * math.cos(turn), PLACED[1] + 10 * math.sin(turn),
                      PLACED[2])
    with pytest.raises(PlacementError) as caught:
        chart.read(table, layout, placement, "slid.ti3")
    assert caught.value.code == ChartErrorCode.PLACEMENT
    assert str(caught.value) == "the sheet lies 10 mm from where it was taught: teach it again"
    assert not os.path.exists("slid.ti3")
    world.place_chart(*PLACED)
    chart.read(table, layout, placement, "slid.ti3")
    assert _keyword("slid.ti3", "STRIPS_READ") == "3 of 3"


def test_the_tables_error_handler_hears_the_drivers_failures_under_the_chart_library(
        table, world, printed):
    seen = []

    def handler(function, code, message):
        seen.append((function, code))
        raise Stop(function)

    table.error_handler = handler
    world.set_instrument_in_head(-1)
    with pytest.raises(Stop) as caught:
        chart.read(table, printed.layout, printed.placement, "chart.ti3")
    # Its exception comes out once the library has returned, over the library's error.
    assert isinstance(caught.value.__cause__, ChartTableError)
    assert seen and seen[0][1] == 100
    assert str(caught.value) == seen[0][0]


def test_arguments_the_package_refuses_before_the_library(table, printed):
    layout, placement = printed.layout, printed.placement
    other = chart.Layout.read("chart.cgats")
    cases = [
        (lambda: chart.read(table, other, placement, "x.ti3"), ValueError, "another layout's"),
        (lambda: chart.read(table, layout, placement, "x.ti3", resume=True, from_strip=1),
         ValueError, "not both"),
        (lambda: chart.read(table, layout, placement, "x.ti3", from_strip="D"), ValueError,
         "no strip 'D': its strips are A to C"),
        (lambda: chart.read(table, layout, placement, "x.ti3", from_strip=3), ValueError,
         "no strip 3"),
        (lambda: chart.read(table, layout, placement, "x.ti3", strips=["B", "D"]), ValueError,
         "no strip 'D'"),
        (lambda: chart.read(table, layout, placement, "x.ti3", strips=[]), ValueError,
         "no strips"),
        (lambda: chart.read(table, layout, placement, "x.ti3", strips="B"), TypeError,
         "a list of strips"),
        (lambda: chart.read(table, layout, placement, "x.ti3", strips=[1], resume=True),
         ValueError, "not both"),
        (lambda: chart.read(table, layout, placement, "x\0.ti3"), ValueError, "NUL"),
        (lambda: chart.read("table", layout, placement, "x.ti3"), TypeError, "q5table.Table"),
        (lambda: Placement.from_points(layout, [(0, 0), (1, 1)]), ValueError, "not 2"),
        (lambda: chart.teach(table, layout, answered=lambda milliseconds: 1), TypeError,
         "answered returns True, False or None, not 1"),
    ]
    for call, cls, says in cases:
        with pytest.raises(cls, match=says):
            call()
    assert not os.path.exists("x.ti3")
    table.close()
    with pytest.raises(ValueError, match="closed Table"):
        chart.read(table, layout, placement, "x.ti3")


LOAD_AND_REPORT = """
    import q5table
    from q5table import chart
    try:
        print("LOADED", chart.library({arg}).path)
        print("AGAIN", chart.library().path)
        chart.library({other})
    except q5table.LibraryLoadError as exc:
        print("LOADERROR")
        print(exc)
    except RuntimeError as exc:
        print("REFUSED", exc)
"""


def test_the_chart_library_is_found_by_the_drivers_rules_once_a_process(lib_dir, tmp_path):
    built = os.path.join(lib_dir, "libq5chart.so.1")
    driver = os.path.join(lib_dir, "libq5table_sim.so.1")
    # By the environment variable, then refused beside another file.
    out = run_python(LOAD_AND_REPORT.format(arg="", other=repr(driver)),
                     env={"Q5CHART_LIBRARY": built}).stdout
    assert "LOADED %s\nAGAIN %s\n" % (built, built) in out
    assert "REFUSED the chart library %s is loaded already" % built in out
    # Named, over the environment variable.
    out = run_python(LOAD_AND_REPORT.format(arg=repr(built), other=repr(built)),
                     env={"Q5CHART_LIBRARY": str(tmp_path / "none.so")}).stdout
    assert "LOADED %s\nAGAIN %s\n" % (built, built) in out and "REFUSED" not in out
    # The driver is no chart library; nothing where the rules look.
    out = run_python(LOAD_AND_REPORT.format(arg=repr(driver), other="None")).stdout
    assert "cannot load the q5chart library" in out
    assert "%s: not a q5chart library: lacks q5chart_version" % driver in out
    out = run_python(LOAD_AND_REPORT.format(arg="", other="None"),
                     env={"PYTHONPATH": os.path.join(os.path.dirname(__file__), os.pardir)}).stdout
    assert "LOADERROR" in out and "Q5CHART_LIBRARY" in out
    assert "the system's library search for q5chart: not found" in out
    assert "libq5chart.so.1: no such file" in out


def test_a_missing_chart_library_is_a_load_error(tmp_path):
    out = run_python(LOAD_AND_REPORT.format(arg=repr(str(tmp_path / "libq5chart.so.1")),
                                            other="None")).stdout
    assert "LOADERROR" in out and str(tmp_path / "libq5chart.so.1") + ": no such file" in out
    assert issubclass(LibraryLoadError, OSError)


def test_paths_are_str_bytes_or_path_objects_in_the_systems_encoding(table, printed):
    import pathlib

    name = pathlib.Path("kaart ü.cgats")
    layout = chart.layout(pathlib.Path("target.ti1"), name, **LAYOUT_SETTINGS)
    assert layout.path == "kaart ü.cgats" and name.exists()
    assert chart.Layout.read(os.fsencode(str(name))).path == "kaart ü.cgats"
    placement = Placement.from_points(layout, printed.points)
    placement.write(pathlib.Path("kaart ü.placement"))
    assert _keyword("kaart ü.placement", "LAYOUT") == "kaart ü.cgats"
    chart.read(table, layout, Placement.read(b"kaart \xc3\xbc.placement", layout),
               pathlib.Path("kaart ü.ti3"))
    assert _keyword("kaart ü.ti3", "LAYOUT") == "kaart ü.cgats"
    # The same measurements as a read of the same chart by other names.
    chart.read(table, printed.layout, printed.placement, "chart.ti3")
    named, other = (_without_times(path) for path in ("kaart ü.ti3", "chart.ti3"))
    assert named[named.index("BEGIN_DATA"):] == other[other.index("BEGIN_DATA"):]
