# SPDX-License-Identifier: MIT
"""Handlers set from Python: what they receive, and that their exceptions stay in Python."""

import ctypes
import logging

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
    assert table.option("Q5TVersion") == "Version 1.1.0  Build 92  "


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


def _sender(world):
    return world.function(
        "q5sim_instruments_send_device_message", argtypes=[ctypes.c_int, ctypes.c_char_p]
    )


def test_device_messages_reach_the_python_handler_and_its_answer_goes_back(table, world):
    send = _sender(world)
    table.option("Q5TVersion")  # the library has registered its dispatch
    seen = []

    def handler(message, text):
        seen.append((message, text))
        return 7

    table.device_message_handler = handler
    assert send(3, b"battery low") == 7
    assert seen == [(3, "battery low")]
    table.device_message_handler = lambda message, text: None
    assert send(3, b"again") == 0
    table.device_message_handler = None
    assert send(3, b"nobody") == 0


def test_an_exception_in_the_device_message_handler_is_logged_and_answers_0(table, world, caplog):
    send = _sender(world)

    def handler(message, text):
        raise Abort("broken handler")

    table.device_message_handler = handler
    with caplog.at_level(logging.ERROR, logger="q5table"):
        assert send(2, b"text") == 0
    assert "device-message handler" in caplog.text and "broken handler" in caplog.text

    table.device_message_handler = lambda message, text: "not a number"
    with caplog.at_level(logging.ERROR, logger="q5table"):
        assert send(2, b"text") == 0
    assert "returns an int or None" in caplog.text
    assert table.option("Q5TVersion") == "Version 1.1.0  Build 92  "


def test_a_device_message_handler_failing_during_a_call_raises_from_that_call(table, world):
    send = _sender(world)

    def device_handler(message, text):
        raise Abort("device message %d" % message)

    def error_handler(function, code, message):
        # Inside a library call on this thread: the instrument SDK reports a message now.
        assert send(5, b"during the call") == 0

    table.device_message_handler = device_handler
    table.error_handler = error_handler
    with pytest.raises(Abort, match="device message 5") as caught:
        table.option("")
    assert isinstance(caught.value.__cause__, ParameterError)
