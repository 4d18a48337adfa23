# SPDX-License-Identifier: MIT
"""Values crossing to the library before any call: option texts, text encoding, samples."""

import os
import re
import sys

import pytest

from q5table import SPECTRAL_VALUES, UNITS, WAVELENGTHS, ErrorCode, Sample, Unit
from q5table._library import decode_text, encode_text
from q5table.table import _option_text


@pytest.mark.parametrize(
    "value, text",
    [
        (True, "yes"),
        (False, "no"),
        (0, "0"),
        (-12, "-12"),
        (0.5, "0.5"),
        # Floats keep a decimal point, whole or not.
        (1.0, "1.0"),
        (-3.0, "-3.0"),
        (1e-05, "0.00001"),
        (2.5e-07, "0.00000025"),
        (1e20, "100000000000000000000.0"),
        ("Q5TOstrelTable2", "Q5TOstrelTable2"),
        (b"\xe9", b"\xe9"),
    ],
)
def test_option_values_become_the_library_texts(value, text):
    assert _option_text(value) == text


def test_option_values_of_other_types_are_refused():
    with pytest.raises(TypeError):
        _option_text(None)
    with pytest.raises(TypeError):
        _option_text([1, 2])


def test_text_refuses_an_embedded_nul_and_round_trips_any_byte():
    with pytest.raises(ValueError, match="NUL"):
        encode_text("Q5TMove\0Speed", "key")
    with pytest.raises(ValueError, match="NUL"):
        encode_text(b"a\0", "value")
    raw = bytes(range(1, 256))
    assert encode_text(decode_text(raw), "value") == raw
    assert encode_text("Größe", "value") == "Größe".encode("utf-8")


def _sample():
    return Sample(3, (50.0, 10.0, -20.0), [i / 100.0 for i in range(36)])


def test_sample_pairs_the_spectrum_with_its_wavelengths():
    sample = _sample()
    assert sample.wavelengths == WAVELENGTHS and len(WAVELENGTHS) == 36
    assert WAVELENGTHS[0] == 380 and WAVELENGTHS[-1] == 730
    assert sample.by_wavelength()[380] == 0.0 and sample.by_wavelength()[730] == pytest.approx(0.35)
    assert sample.lab.L == 50.0 and sample.lab.b == -20.0
    with pytest.raises(ValueError):
        Sample(0, (1.0, 2.0, 3.0), [0.0] * 35)


def test_spectrum_array_with_numpy():
    numpy = pytest.importorskip("numpy")
    array = _sample().spectrum_array()
    assert isinstance(array, numpy.ndarray) and array.shape == (36,)
    assert array[35] == pytest.approx(0.35)


def test_spectrum_array_without_numpy_says_what_is_missing(monkeypatch):
    monkeypatch.setitem(sys.modules, "numpy", None)
    sample = _sample()
    with pytest.raises(ImportError, match="needs numpy"):
        sample.spectrum_array()
    assert len(sample.spectrum) == 36


def _header_constants():
    """Every enumerator of the C header, by name: the values the package repeats."""
    path = os.path.join(os.path.dirname(__file__), "..", "..", "include", "q5table.h")
    if not os.path.exists(path):
        pytest.skip("the C header is not beside the package (an installed copy)")
    with open(path, encoding="utf-8") as header:
        text = header.read()
    return {name: int(value) for name, value in re.findall(r"\b(Q5_\w+) = (\d+)", text)}


def test_the_constants_are_the_c_headers():
    constants = _header_constants()
    assert constants["Q5_SPECTRAL_VALUES"] == SPECTRAL_VALUES == len(WAVELENGTHS)
    units = {name: value for name, value in constants.items() if name.startswith("Q5_UNIT_")}
    assert units == {"Q5_UNIT_" + unit.name: unit.value for unit in Unit}
    assert sorted(UNITS.values()) == sorted(unit.value for unit in Unit)
    errors = {name: value for name, value in constants.items() if name.startswith("Q5_ERROR_")}
    assert errors == {"Q5_ERROR_" + code.name: code.value for code in ErrorCode}
