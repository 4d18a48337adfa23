# SPDX-License-Identifier: MIT
"""Each error class, raised by a real failure of the library or of the simulated world."""

import ctypes
import re

import pytest

from q5table import (
    CalibrationError,
    CommunicationError,
    ErrorCode,
    NotConnectedError,
    ParameterError,
    PositionError,
    Q5Error,
    Table,
    WhiteBaseError,
)


def _raised(cls, call):
    with pytest.raises(cls) as caught:
        call()
    assert isinstance(caught.value, Q5Error)
    return caught.value


def test_a_refused_parameter_is_a_parameter_error_with_the_library_texts(table):
    error = _raised(ParameterError, lambda: table.option(""))
    assert (error.code, error.function) == (10, "Q5_GetOption")
    assert error.last_error == "parameter must not be empty"
    assert error.extended_info.startswith("parameter must not be empty\n")
    assert str(error) == "Q5_GetOption failed with code 10: parameter must not be empty"
    # The texts describe the failing call until another call succeeds.
    assert table.option("LastError") == "parameter must not be empty"
    table.option("Q5TVersion")
    assert table.option("LastError") == "no error"


def test_an_unknown_device_type_is_a_parameter_error(table):
    error = _raised(ParameterError, lambda: table.set_option("Q5TDeviceType", "Q5TOstrelTable0"))
    assert error.last_error == "Invalid device ID" and error.function == "Q5_SetOption"
    error = _raised(ParameterError, lambda: table.set_option("Q5TDeviceType", "Table1"))
    assert error.last_error == "Invalid device ID-string"


@pytest.mark.parametrize(
    "fault, args, text",
    [
        ("q5sim_converter_drop_bytes", (0, 0, 100000), "Read timeout."),
        ("q5sim_converter_corrupt_bytes", (0, 1, 100000), "Missing ':'."),
    ],
)
def test_a_failing_link_is_a_communication_error(table, world, fault, args, text):
    table.home()
    world.function(fault)(*args)
    error = _raised(CommunicationError, table.home)
    assert error.code == ErrorCode.COMMUNICATION and error.last_error == text
    assert error.function == "Q5_GoToHomePosition"
    assert "CommunicationTimeoutException" in error.extended_info


def test_an_unplugged_converter_is_a_failure_of_no_group(table, world):
    table.home()
    world.function("q5sim_converter_unplug")(0, 1)
    error = _raised(Q5Error, table.home)
    assert type(error) is Q5Error and error.code == ErrorCode.OTHER
    assert "No such device" in error.last_error


def test_a_position_outside_the_table_is_a_position_error(table):
    table.unit = "mm"
    error = _raised(PositionError, lambda: table.move(5000.0, 5000.0))
    assert error.code in (ErrorCode.POSITION_NOT_REACHED, ErrorCode.ILLEGAL_POSITION)
    assert error.function == "Q5_SetPosition" and error.last_error


def _smudge(table, world):
    """A smudge where the dirt check takes its second reading, 1 mm from home towards -y; the
    function that wipes it."""
    table.unit = "mm"
    table.home()
    x, y = world.head_position()
    spot = world.function(
        "q5sim_set_tile_dirt_spot", argtypes=[ctypes.c_int] + [ctypes.c_double] * 4
    )
    assert spot(0, x, y - 1.0, 0.5, 0.5) == 0
    dirt = world.function("q5sim_set_tile_dirt", argtypes=[ctypes.c_int, ctypes.c_double])
    return lambda: dirt(0, 0.0)


def _calibrations(world):
    """How often the instrument calibrated since the last call."""
    calls = world.function("q5sim_instruments_calls", argtypes=[ctypes.c_char_p])
    count = calls(b"Q5_Calibrate")
    world.function("q5sim_instruments_clear_calls", restype=None)()
    return count


_RETRY = re.compile(
    r"the dirt check failed \(the white tile read [0-9.]+ dE apart at two places, more than "
    r"0\.20 dE\): calibrating again \(([23]) of 3\)$")


def test_a_dirty_tile_is_a_calibration_error_after_two_more_tries(table, world):
    table.calibrate()
    each = _calibrations(world)
    assert each > 0
    x, y = world.head_position()
    _smudge(table, world)
    _calibrations(world)
    heard = []
    error = _raised(CalibrationError, lambda: table.calibrate(lambda *a: heard.append(a)))
    assert error.code == ErrorCode.CALIBRATION and error.last_error == "White base is dirty."
    assert "Q5CalibrationFailedException" in error.extended_info
    assert world.head_position() == pytest.approx((x, y), abs=0.11)
    # Tried three times, each new try told as q5t tells it, then what the failure means.
    assert _calibrations(world) == 3 * each
    assert [attempt for attempt, _ in heard] == [1, 2]
    assert [_RETRY.match(text).group(1) for _, text in heard] == ["2", "3"]
    meaning = re.fullmatch(
        r"the white tile read differently at two places in 3 calibrations, the last time by "
        r"([0-9.]+) dE \(table property 5045\), more than the threshold of 0\.20 dE \(property "
        r"5044\) allows: clean the tile, or, if it is clean, the instrument scatters more than "
        r"the threshold allows", error.meaning)
    assert meaning and float(meaning.group(1)) > 0.2
    assert str(error) == (
        "Q5_Calibrate failed with code 3: White base is dirty. The white tile read differently "
        + error.meaning[len("the white tile read differently "):] + ".")


def test_a_smudge_wiped_before_the_second_try_calibrates(table, world):
    table.calibrate()
    each = _calibrations(world)
    wipe = _smudge(table, world)
    _calibrations(world)
    heard = []

    def retried(attempt, text):
        heard.append(text)
        wipe()

    table.calibrate(on_retry=retried)
    assert len(heard) == 1 and _RETRY.match(heard[0]).group(1) == "2"
    assert _calibrations(world) == 2 * each
    # Without a callback the retries are silent; another failure is not tried again.
    _smudge(table, world)
    with pytest.raises(TypeError):
        table.calibrate(on_retry=3)
    assert _calibrations(world) == 0
    wipe()
    table.calibrate()
    assert _calibrations(world) == each


def test_an_empty_head_is_not_connected(sim_library, world):
    world.reset()
    world.set_instrument_in_head(-1)
    with Table(sim_library) as table:
        error = _raised(NotConnectedError, table.home)
        assert error.code == ErrorCode.NOT_CONNECTED and error.last_error


def test_a_table_without_white_base_is_a_white_base_error(sim_library, world):
    world.reset()
    assert world.function("q5sim_firmware_clear_white_base")(0) == 0
    with Table(sim_library) as table:
        error = _raised(WhiteBaseError, table.home)
        assert error.code == ErrorCode.WHITE_BASE and error.last_error


def test_codes_of_the_instrument_sdk_pass_through(table, world):
    table.unit = "mm"
    table.home()
    table.calibrate()
    fail_next = world.function(
        "q5sim_instruments_fail_next", restype=None, argtypes=[ctypes.c_char_p, ctypes.c_int]
    )
    fail_next(b"Q5_GetSpectrum", 23)
    error = _raised(Q5Error, table.measure)
    assert type(error) is Q5Error and error.code == 23 and error.function == "Q5_GetSpectrum"
    assert error.last_error.startswith("Q5_GetSpectrum failed: ")
