# SPDX-License-Identifier: MIT
"""``python -m q5table info`` and ``python -m q5table demo``: a first look at the table."""

from __future__ import annotations

import argparse
import sys
from typing import Optional, Sequence, TextIO

from . import Q5Error, Table, delta_e
from .samples import patch_name
from .errors import ChartError, LibraryLoadError

# The largest colour difference from the simulator's chart that still counts as a match.
DEMO_TOLERANCE = 1.0


def _info(table: Table, out: TextIO) -> int:
    for key, value in table.info().items():
        print("%-26s %s" % (key, value), file=out)
    return 0


def _demo(table: Table, out: TextIO, real_time: bool) -> int:
    from .simulator import Simulator

    world = Simulator(table)
    world.set_real_time(real_time)
    table.unit = "mm"
    print("library      %s" % table.library_path, file=out)
    print("version      %s" % table.option("Q5TVersion").strip(), file=out)
    table.home()
    print("homed        head at (%.1f, %.1f) mm" % tuple(table.position), file=out)
    table.calibrate()
    print("calibrated   on the white tile", file=out)
    rows = world.chart()
    expected = world.expected_chart()
    worst = 0.0
    patches = 0
    for r, row in enumerate(rows):
        samples = table.read_chart([row])[0]
        for c, (sample, target) in enumerate(zip(samples, expected[r])):
            de = delta_e(sample.lab, target)
            worst = max(worst, de)
            patches += 1
            print(
                "%-4s L %6.2f a %7.2f b %7.2f   dE %.2f"
                % ((patch_name(r, c),) + tuple(sample.lab) + (de,)),
                file=out,
            )
    table.home()
    ok = worst <= DEMO_TOLERANCE
    print(
        "read %d patches in %d rows; largest dE against the chart %.2f: %s"
        % (patches, len(rows), worst, "all match" if ok else "MISMATCH"),
        file=out,
    )
    return 0 if ok else 1


def main(argv: Optional[Sequence[str]] = None, out: Optional[TextIO] = None) -> int:
    """Runs the command line; returns the exit status."""
    out = out or sys.stdout
    parser = argparse.ArgumentParser(prog="python -m q5table", description=__doc__)
    parser.add_argument("--library", metavar="PATH", help="the q5table library to load")
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("info", help="what the library, the table and the instrument report")
    demo = sub.add_parser("demo", help="home, calibrate and read the chart of the simulated table")
    demo.add_argument(
        "--real-time", action="store_true", help="let the simulated table take real time"
    )
    args = parser.parse_args(argv)
    try:
        with Table(args.library) as table:
            if args.command == "info":
                return _info(table, out)
            return _demo(table, out, args.real_time)
    except Q5Error as exc:
        print("error: %s" % exc, file=sys.stderr)
        if exc.extended_info:
            print(exc.extended_info.rstrip(), file=sys.stderr)
    except (LibraryLoadError, ChartError, FileNotFoundError) as exc:
        print("error: %s" % exc, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
