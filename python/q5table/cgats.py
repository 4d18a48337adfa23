# SPDX-License-Identifier: MIT
"""Measurement files in the CGATS form that q5t writes, so that a file from Python and one
from ``q5t scan`` or ``q5t read-chart`` read the same in every tool that takes either.

The form, as q5t writes it through Little CMS: the sheet type ``CGATS.17``; the keywords
ORIGINATOR, CREATED (ISO 8601, UTC), DESCRIPTOR, INSTRUMENTATION (when known) and
MEASUREMENT_SOURCE; one set per patch with the fields SAMPLE_ID (1, 2, ...), SAMPLE_NAME
(the patch's name, "A1"), LAB_L, LAB_A, LAB_B (CIELAB, D50, 2 degree observer, four decimals)
and SPECTRAL_380 to SPECTRAL_730 (reflectance, six decimals); numbers always with "." and
never as "-0.0000"; tab-separated. ::

    from q5table import Table, cgats

    with Table() as table:
        rows = table.read_chart(chart_rows)
    cgats.write_rows("chart.cgats", rows)
"""

from __future__ import annotations

import os
import time
from typing import Iterable, List, Optional, Sequence

from .samples import WAVELENGTHS, Sample, patch_name, row_name

__all__ = ["FIELDS", "SHEET_TYPE", "patch_name", "row_name", "write", "write_rows"]

SHEET_TYPE = "CGATS.17"
LAB_FIELDS = ("LAB_L", "LAB_A", "LAB_B")
SPECTRAL_FIELDS = tuple("SPECTRAL_%d" % nm for nm in WAVELENGTHS)
FIELDS = ("SAMPLE_ID", "SAMPLE_NAME") + LAB_FIELDS + SPECTRAL_FIELDS
LAB_DECIMALS = 4
SPECTRAL_DECIMALS = 6
MEASUREMENT_SOURCE = "Illumination=D50 ObserverAngle=2"


def _number(value: float, decimals: int) -> str:
    text = "%.*f" % (decimals, float(value))
    if text.startswith("-") and not text.strip("-0."):
        text = text[1:]
    return text


def _text(value: str, keyword: str) -> str:
    if '"' in value or "\n" in value or "\r" in value:
        raise ValueError("the %s text cannot hold quotes or line breaks: %r" % (keyword, value))
    return '"%s"' % value


def _name(value: str) -> str:
    if not value or any(c in value for c in ' \t\r\n"'):
        raise ValueError("a patch name is text without blanks or quotes, not %r" % (value,))
    return value


def write(
    path: "os.PathLike[str] | str",
    samples: Sequence[Sample],
    names: Optional[Sequence[str]] = None,
    *,
    descriptor: str = "q5table",
    instrumentation: str = "",
    originator: str = "q5table",
) -> None:
    """Writes `samples` to the measurement file `path`, one set each, in order.

    Args:
        samples: the samples, as :meth:`Table.scan` or :meth:`Table.samples` give them.
        names: a name for each sample (without blanks); by default those of the first row,
            "A1", "A2", ...
        descriptor, instrumentation, originator: the file's keywords of those names;
            instrumentation is left out when empty.

    The file is written beside its final name and then renamed over it, so that an
    existing file is replaced whole or not at all.
    """
    samples = list(samples)
    if names is None:
        names = [patch_name(0, i) for i in range(len(samples))]
    names = [_name(n) for n in names]
    if len(names) != len(samples):
        raise ValueError("%d names for %d samples" % (len(names), len(samples)))
    lines = [SHEET_TYPE]
    keywords = [
        ("ORIGINATOR", originator),
        ("CREATED", time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())),
        ("DESCRIPTOR", descriptor),
        ("INSTRUMENTATION", instrumentation),
        ("MEASUREMENT_SOURCE", MEASUREMENT_SOURCE),
    ]
    for keyword, value in keywords:
        if value or keyword not in ("DESCRIPTOR", "INSTRUMENTATION"):
            lines.append("%s\t%s" % (keyword, _text(value, keyword)))
    lines += [
        "NUMBER_OF_FIELDS\t%d" % len(FIELDS),
        "NUMBER_OF_SETS\t%d" % len(samples),
        "BEGIN_DATA_FORMAT",
        " " + "\t".join(FIELDS),
        "END_DATA_FORMAT",
        "BEGIN_DATA",
    ]
    for number, (sample, name) in enumerate(zip(samples, names), start=1):
        values = [str(number), name]
        values += [_number(v, LAB_DECIMALS) for v in sample.lab]
        values += [_number(v, SPECTRAL_DECIMALS) for v in sample.spectrum]
        lines.append(" " + "\t".join(values))
    lines.append("END_DATA")
    _replace(os.fspath(path), "\n".join(lines) + "\n")


def write_rows(
    path: "os.PathLike[str] | str",
    rows: Iterable[Sequence[Sample]],
    *,
    descriptor: str = "q5table read_chart",
    instrumentation: str = "",
    originator: str = "q5table",
) -> None:
    """Writes the rows of a chart (:meth:`Table.read_chart`'s result) to `path`, each
    sample named after its row and place in it ("A1" ... "B1" ...)."""
    samples: List[Sample] = []
    names: List[str] = []
    for r, row in enumerate(rows):
        for c, sample in enumerate(row):
            samples.append(sample)
            names.append(patch_name(r, c))
    write(
        path,
        samples,
        names,
        descriptor=descriptor,
        instrumentation=instrumentation,
        originator=originator,
    )


def _replace(path: str, text: str) -> None:
    # Created the way the file itself would be, so that it gets the usual permissions.
    temporary = "%s.%d.part" % (path, os.getpid())
    file = open(temporary, "x", encoding="utf-8", newline="\n")
    try:
        with file:
            file.write(text)
        os.replace(temporary, path)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
