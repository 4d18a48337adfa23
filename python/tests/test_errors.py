"""Each error class, raised by a real failure of the library or of the simulated world."""

import ctypes

import pytest

import q5table
from q5table import (
    CalibrationError,
    CommunicationError,
    ErrorCode,
    NotConnectedError,
    ParameterError,
    PositionError,
    Q5Error,
    Table,
)


def _raised(cls, call):
    with pytest.raises(cls) as caught:
        call()
    return caught.value


def test_a_refused_parameter_is_a_parameter_error_with_the_library_texts(table):
    error = _raised(ParameterError, lambda: table.option(""))
    assert (error.code, error.function) == (10, "Q5_GetOption")
    assert error.last_error == "parameter must not be empty"
    assert error.extended_info.startswith("parameter must not be empty\n")
    assert str(error) == "Q5_GetOption failed with code 10: parameter must not be empty"
    # The error texts belong to the failing call; the next call starts clean.
    assert table.option("LastError") == "no error"


def test_an_unknown_device_type_is_a_parameter_error(table):
    error = _raised(ParameterError, lambda: table.set_option("Q5TDeviceType", "Q5TOstrelTable0"))
    assert error.last_error == "Invalid device ID" and error.function == "Q5_SetOption"
    error = _raised(ParameterError, lambda: table.set_option("Q5TDeviceType", "Table1"))
    assert error.last_error == "Invalid device ID-string"


def test_a_standard_failure_is_code_9_of_the_base_class(table):
    error = _raised(Q5Error, lambda: table.option("Please throw an exception in the q5ax SDK"))
    assert type(error) is Q5Error and error.code == ErrorCode.OTHER
    assert error.last_error.startswith("You wanted a 'throw' in the q5ax SDK, I did it!")


def test_a_position_outside_the_table_is_a_position_error(table):
    table.unit = "mm"
    error = _raised(PositionError, lambda: table.move(5000.0, 5000.0))
    assert error.code in (ErrorCode.POSITION_NOT_REACHED, ErrorCode.ILLEGAL_POSITION)
    assert error.function == "Q5_SetPosition" and error.last_error


def test_an_unplugged_converter_is_a_communication_error(table, world):
    table.home()
    world.function("q5sim_converter_unplug", argtypes=[ctypes.c_int, ctypes.c_int])(0, 1)
    error = _raised(CommunicationError, table.home)
    assert error.code in (ErrorCode.COMMUNICATION, ErrorCode.GENERAL_COMMUNICATION)
    assert error.function == "Q5_GoToHomePosition" and error.last_error


def test_a_dirty_tile_is_a_calibration_error(table, world):
    table.home()
    world.set_tile_dirt(0.5)
    error = _raised(CalibrationError, table.calibrate)
    assert error.code == ErrorCode.CALIBRATION and error.last_error == "White base is dirty."
    assert "Q5CalibrationFailedException" in error.extended_info


def test_an_empty_head_is_not_connected(sim_library, world):
    world.reset()
    world.set_instrument_in_head(-1)
    with Table(sim_library) as table:
        error = _raised(NotConnectedError, table.calibrate)
        assert error.code == ErrorCode.NOT_CONNECTED


def test_every_library_code_has_its_class():
    expected = {
        1: q5table.CommunicationError,
        2: q5table.CommunicationError,
        3: q5table.CalibrationError,
        9: q5table.Q5Error,
        10: q5table.ParameterError,
        100: q5table.NotConnectedError,
        101: q5table.PositionError,
        102: q5table.PositionError,
        103: q5table.WhiteBaseError,
        104: q5table.LibraryError,
        7001: q5table.Q5Error,
    }
    for code, cls in expected.items():
        error = q5table.errors.make_error(code, "Q5_Scan", "text", "more")
        assert type(error) is cls and error.code == code and isinstance(error, Q5Error)
