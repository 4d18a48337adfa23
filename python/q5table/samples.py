# SPDX-License-Identifier: MIT
"""Measurements as plain Python objects."""

from __future__ import annotations

from typing import Any, Dict, NamedTuple, Sequence, Tuple

SPECTRAL_VALUES = 36
"""The number of values of a spectrum (the C header's Q5_SPECTRAL_VALUES)."""

WAVELENGTHS: Tuple[int, ...] = tuple(380 + 10 * i for i in range(SPECTRAL_VALUES))
"""The wavelengths in nanometres of the spectral values: 380 to 730 in steps of 10."""


class Lab(NamedTuple):
    """CIELAB values (D50, 2 degree observer)."""

    L: float
    a: float
    b: float


class Position(NamedTuple):
    """A position of the head in the table's current unit."""

    x: float
    y: float


class Sample:
    """One measurement: its index among the instrument's stored samples, its CIELAB values
    and its reflectance spectrum at :data:`WAVELENGTHS`."""

    __slots__ = ("index", "lab", "spectrum")

    wavelengths: Tuple[int, ...] = WAVELENGTHS

    def __init__(self, index: int, lab: Sequence[float], spectrum: Sequence[float]):
        if len(lab) != 3:
            raise ValueError("lab holds 3 values, not %d" % len(lab))
        if len(spectrum) != len(WAVELENGTHS):
            raise ValueError(
                "a spectrum holds %d values, not %d" % (len(WAVELENGTHS), len(spectrum))
            )
        self.index = int(index)
        self.lab = Lab(*(float(v) for v in lab))
        self.spectrum: Tuple[float, ...] = tuple(float(v) for v in spectrum)

    def spectrum_array(self) -> Any:
        """The spectrum as a numpy array of :data:`SPECTRAL_VALUES` float64 values.

        Raises:
            ImportError: numpy is not installed (the rest of the package does not need it).
        """
        try:
            import numpy
        except ImportError as exc:
            raise ImportError(
                "Sample.spectrum_array needs numpy; use Sample.spectrum instead"
            ) from exc
        return numpy.array(self.spectrum, dtype=numpy.float64)

    def by_wavelength(self) -> Dict[int, float]:
        """The spectrum keyed by wavelength in nanometres."""
        return dict(zip(WAVELENGTHS, self.spectrum))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Sample):
            return NotImplemented
        return (self.index, self.lab, self.spectrum) == (other.index, other.lab, other.spectrum)

    def __repr__(self) -> str:
        return "Sample(index=%d, lab=(%.2f, %.2f, %.2f))" % ((self.index,) + tuple(self.lab))


def delta_e(first: Sequence[float], second: Sequence[float]) -> float:
    """The CIE 1976 colour difference between two CIELAB triples."""
    return float(sum((a - b) ** 2 for a, b in zip(first, second)) ** 0.5)


def row_name(row: int) -> str:
    """The name of a chart row from its zero-based index, as q5t names rows: "A" to "Z",
    then "AA", "AB", ..."""
    if isinstance(row, bool) or int(row) != row or row < 0:
        raise ValueError("a row index is a whole number from 0, not %r" % (row,))
    name = ""
    n = int(row) + 1
    while n > 0:
        n, letter = divmod(n - 1, 26)
        name = chr(ord("A") + letter) + name
    return name


def patch_name(row: int, column: int) -> str:
    """A patch's name from its zero-based row and column: (0, 0) is "A1"."""
    if isinstance(column, bool) or int(column) != column or column < 0:
        raise ValueError("a column index is a whole number from 0, not %r" % (column,))
    return "%s%d" % (row_name(row), int(column) + 1)
