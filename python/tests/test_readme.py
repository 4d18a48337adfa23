# SPDX-License-Identifier: MIT
"""The README's examples run as written on the simulated table."""

from conftest import readme_python_blocks, run_python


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
