# SPDX-License-Identifier: MIT
"""q5table.cgats writes the form q5t writes: compared with a file of q5t's own for the same
scan, and read back by Little CMS (the suite's small C reader, Q5T_CGATS_DUMP)."""

import os
import subprocess

import pytest

from q5table import ChartError, Sample, cgats, patch_name, row_name

BIN_DIR = os.environ.get("Q5T_BIN_DIR")
DUMP = os.environ.get("Q5T_CGATS_DUMP")


def _dump(path):
    """The file as Little CMS reads it: (keywords, fields, sets)."""
    if not DUMP:
        pytest.skip("Q5T_CGATS_DUMP is not set: run through CTest")
    result = subprocess.run([DUMP, str(path)], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    keywords, fields, sets = {}, [], {}
    lines = result.stdout.splitlines()
    assert lines[0] == "sheet CGATS.17"
    for line in lines[1:]:
        kind, rest = line.split(" ", 1)
        if kind == "keyword":
            name, _, value = rest.partition(" ")
            keywords[name] = value
        elif kind == "field":
            fields.append(rest)
        else:
            number, field, text, value = rest.split(" ")
            sets.setdefault(int(number), {})[field] = (text, float(value))
    return keywords, fields, sets


def _row_line(world, row):
    return world.chart()[row]


def test_names_of_rows_and_patches_follow_q5t():
    assert [row_name(i) for i in (0, 1, 25, 26, 27, 701, 702)] == [
        "A", "B", "Z", "AA", "AB", "ZZ", "AAA"
    ]
    assert patch_name(0, 0) == "A1" and patch_name(2, 7) == "C8"
    for bad in (-1, 1.5, True):
        with pytest.raises(ValueError):
            row_name(bad)
    error = ChartError(2, 8, [object()])
    assert error.name == "C" and error.row == 2
    assert str(error) == "row C: the instrument recognised 1 patch, the row has 8"


def test_a_file_written_here_reads_back_through_little_cms(tmp_path):
    spectra = [[0.05 + 0.02 * i + 0.001 * band for band in range(36)] for i in range(3)]
    samples = [
        Sample(0, (52.4, 61.08, 40.22), spectra[0]),
        Sample(1, (95.12, -0.53, 2.11), spectra[1]),
        # Values that round to zero are written without a sign.
        Sample(2, (50.0, -0.00001, 1e-7), spectra[2]),
    ]
    path = tmp_path / "samples.cgats"
    cgats.write(path, samples, descriptor="three samples", instrumentation="instrument 1")
    keywords, fields, sets = _dump(path)
    assert keywords["ORIGINATOR"] == "q5table"
    assert keywords["DESCRIPTOR"] == "three samples"
    assert keywords["INSTRUMENTATION"] == "instrument 1"
    assert keywords["MEASUREMENT_SOURCE"] == "Illumination=D50 ObserverAngle=2"
    assert keywords["NUMBER_OF_SETS"] == "3"
    assert fields == list(cgats.FIELDS)
    for i, sample in enumerate(samples):
        assert sets[i]["SAMPLE_ID"][0] == str(i + 1)
        assert sets[i]["SAMPLE_NAME"][0] == "A%d" % (i + 1)
        for field, value in zip(cgats.LAB_FIELDS, sample.lab):
            assert sets[i][field][1] == pytest.approx(value, abs=5e-5)
        for field, value in zip(cgats.SPECTRAL_FIELDS, sample.spectrum):
            assert sets[i][field][1] == pytest.approx(value, abs=5e-7)
    assert "\tA3\t50.0000\t0.0000\t0.0000\t" in path.read_text()
    # Written aside and renamed: nothing else is left in the folder.
    assert os.listdir(tmp_path) == ["samples.cgats"]

    rows = [samples[:2], samples[2:]]
    cgats.write_rows(path, rows)
    _, _, sets = _dump(path)
    assert [sets[i]["SAMPLE_NAME"][0] for i in range(3)] == ["A1", "A2", "B1"]

    with pytest.raises(ValueError, match="2 names for 3 samples"):
        cgats.write(path, samples, ["A1", "A2"])
    with pytest.raises(ValueError, match="blanks"):
        cgats.write(path, samples[:1], ["A 1"])


def test_the_same_scan_writes_the_same_file_as_q5t(table, world, tmp_path):
    if not BIN_DIR:
        pytest.skip("Q5T_BIN_DIR is not set: run through CTest")
    row = _row_line(world, 0)
    numbers = ["%.3f" % v for v in row.start + row.end]
    ours, theirs = tmp_path / "python.cgats", tmp_path / "q5t.cgats"
    # q5t runs its own simulated world, in the same default state as the table's here.
    scan = subprocess.run(
        [os.path.join(BIN_DIR, "q5t"), "scan"] + numbers
        + ["--cgats", str(theirs), "--png", str(tmp_path / "q5t.png")],
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert scan.returncode == 0, scan.stderr
    table.unit = "mm"
    values = [float(v) for v in numbers]
    samples = table.scan((values[0], values[1]), (values[2], values[3]))
    assert len(samples) == row.patches
    cgats.write(
        ours,
        samples,
        descriptor="q5t scan",
        instrumentation="instrument %s on table %s"
        % (table.option("Q5TQ5SerialNumber"), table.option("Q5TSerialNumber")),
        originator="q5t",
    )
    # Line for line the same, but for the time each was written.
    ours_lines = ours.read_text().splitlines()
    theirs_lines = theirs.read_text().splitlines()
    assert len(ours_lines) == len(theirs_lines)
    for mine, q5t in zip(ours_lines, theirs_lines):
        if q5t.startswith("CREATED\t"):
            assert mine.startswith("CREATED\t")
        else:
            assert mine == q5t
    ours_dump, theirs_dump = _dump(ours), _dump(theirs)
    del ours_dump[0]["CREATED"], theirs_dump[0]["CREATED"]
    assert ours_dump == theirs_dump
