"""Handlers set from Python: what they receive, and that their exceptions stay in Python."""

import pytest

from q5table import ParameterError


def test_the_error_handler_sees_each_failure_before_the_call_raises(table):
    seen = []
    table.error_handler = lambda function, code, message: seen.append((function, code, message))
    table.option("Q5TVersion")
    assert seen == []
    with pytest.raises(ParameterError):
        table.option("")
    table.unit = "mm"
    table.set_option("5030", 3)
    with pytest.raises(ParameterError):
        table.move(1.0, 1.0)
    assert seen[0] == ("Q5_GetOption", 10, "parameter must not be empty")
    # A failing position call is tried twice; only the second failure is reported.
    assert seen[1:] == [("Q5_SetPosition", 10, "Invalid unit")]

    table.error_handler = None
    with pytest.raises(ParameterError):
        table.option("")
    assert len(seen) == 2


class Abort(Exception):
    pass


def test_an_exception_in_the_error_handler_comes_out_of_the_call(table):
    def handler(function, code, message):
        raise Abort("stop at " + function)

    table.error_handler = handler
    with pytest.raises(Abort, match="stop at Q5_GetOption") as caught:
        table.option("")
    assert isinstance(caught.value.__cause__, ParameterError)
    # The library is unharmed and answers the next call.
    assert table.option("Q5TVersion") == "Version 1.1.0  Build 92  "


def test_a_handler_cannot_call_the_table(table):
    def handler(function, code, message):
        table.option("Q5TVersion")

    table.error_handler = handler
    with pytest.raises(RuntimeError, match="inside one of its handlers"):
        table.option("")
    table.error_handler = None
    assert table.option("LastError") == "no error"


def test_handlers_must_be_callable_and_go_with_the_table(table):
    with pytest.raises(TypeError):
        table.error_handler = 42
    with pytest.raises(TypeError):
        table.device_message_handler = "no"
    table.error_handler = print
    table.close()
    assert table.error_handler is None
    with pytest.raises(ValueError, match="closed"):
        table.error_handler = print
