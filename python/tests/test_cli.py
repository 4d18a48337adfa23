# SPDX-License-Identifier: MIT
"""`python -m q5table info` and `python -m q5table demo` on the simulated table."""

import os
import subprocess
import sys

from conftest import PACKAGE_ROOT


def _run(*args, library=None):
    env = dict(os.environ, PYTHONPATH=PACKAGE_ROOT)
    env.pop("Q5TABLE_LIBRARY", None)
    if library:
        env["Q5TABLE_LIBRARY"] = library
    return subprocess.run(
        [sys.executable, "-m", "q5table"] + list(args),
        env=env,
        capture_output=True,
        text=True,
        timeout=300,
    )


def test_info_prints_what_the_table_reports(sim_library):
    result = _run("info", library=sim_library)
    assert result.returncode == 0, result.stderr
    lines = dict(line.split(None, 1) for line in result.stdout.splitlines())
    assert lines["library"] == sim_library
    assert lines["version"] == "Version 1.1.0  Build 92"
    assert lines["device_type"] == "Q5TOstrelTable1"
    assert lines["connected"] == "yes"


def test_demo_reads_the_whole_chart_and_every_patch_matches(sim_library, world):
    rows, columns = world.chart_size()
    result = _run("demo", library=sim_library)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "read %d patches in %d rows" % (rows * columns, rows) in result.stdout
    assert "all match" in result.stdout


def test_a_library_that_cannot_be_loaded_fails_with_the_paths_tried(tmp_path):
    missing = str(tmp_path / "libq5table.so")
    result = _run("--library", missing, "info")
    assert result.returncode == 1
    assert (
        "cannot load the q5table library" in result.stderr
        and missing + ": no such file" in result.stderr
    )
    assert result.stdout == ""
