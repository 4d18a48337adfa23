# SPDX-License-Identifier: MIT
"""The README's examples run as written on the simulated table."""

import os

from conftest import readme_python_blocks, run_python, write_target


def test_the_first_example_reads_a_row_of_the_default_chart_and_writes_it(
    sim_library, world, tmp_path
):
    first, files = readme_python_blocks()[:2]
    world.reset()
    result = run_python(first + files.replace("chart)", "[samples])"),
                        env={"Q5TABLE_LIBRARY": sim_library}, cwd=str(tmp_path))
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    # Two lines a sample; the chart's first row holds 8 patches, no two alike.
    assert len(lines) == 16, result.stdout
    assert len(set(lines[0::2])) == 8
    text = (tmp_path / "row-a.cgats").read_text()
    assert "\tA8\t" in text and "\tA9\t" not in text
    assert (tmp_path / "chart.cgats").exists()


def test_the_chart_example_lays_out_teaches_and_reads_a_chart(sim_library, lib_dir, world,
                                                              tmp_path):
    (example,) = [block for block in readme_python_blocks() if "chart.layout(" in block]
    write_target(tmp_path / "target.ti1", 30)
    world.reset()
    result = run_python(example, cwd=str(tmp_path), env={
        "Q5TABLE_LIBRARY": sim_library,
        "Q5CHART_LIBRARY": os.path.join(lib_dir, "libq5chart.so.1")})
    assert result.returncode == 0, result.stderr
    # Told before the first strip and after each of the two.
    assert result.stdout.splitlines() == ["0 of 2 strips", "1 of 2 strips", "2 of 2 strips"]
    text = (tmp_path / "chart.ti3").read_text()
    assert text.startswith("CTI3\n") and "\nNUMBER_OF_SETS\t30\n" in text
    assert (tmp_path / "chart.placement").exists() and (tmp_path / "chart.png").exists()
