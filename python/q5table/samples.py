"""Measurements as plain Python objects."""

from __future__ import annotations

from typing import Any, Dict, NamedTuple, Sequence, Tuple

WAVELENGTHS: Tuple[int, ...] = tuple(range(380, 731, 10))
"""The wavelengths in nanometres of the 36 spectral values: 380 to 730 in steps of 10."""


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
        """The spectrum as a numpy array of 36 float64 values.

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
