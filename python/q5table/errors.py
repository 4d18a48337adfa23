# SPDX-License-Identifier: MIT
"""Exceptions raised by the q5table package.

Every non-zero code that the library returns becomes a :class:`Q5Error`, or the subclass for
its group, carrying the code, the library's last error and its extended error information.
A library that cannot be loaded at all is a :class:`LibraryLoadError`, which carries no code.
"""

from __future__ import annotations

import enum
from typing import Dict, Sequence, Tuple, Type

from .samples import row_name


class ErrorCode(enum.IntEnum):
    """The codes that the library itself produces. Codes of the instrument SDK pass through
    unchanged and need not be members."""

    NONE = 0
    COMMUNICATION = 1
    GENERAL_COMMUNICATION = 2
    CALIBRATION = 3
    OTHER = 9
    PARAMETER = 10
    NOT_CONNECTED = 100
    POSITION_NOT_REACHED = 101
    ILLEGAL_POSITION = 102
    WHITE_BASE = 103
    LIBRARY = 104


class Q5Error(Exception):
    """A library call returned a non-zero code.

    Attributes:
        code: the code the call returned (an :class:`ErrorCode` value, or the instrument SDK's).
        function: the exported function that failed, for example ``"Q5_Scan"``.
        last_error: the library's "LastError" text for the failing call.
        extended_info: the library's "ExtendedErrorInformation" text: message, the class of
            the failure and the locations it passed through.
    """

    def __init__(self, code: int, function: str, last_error: str = "", extended_info: str = ""):
        self.code = int(code)
        self.function = function
        self.last_error = last_error
        self.extended_info = extended_info
        super().__init__(code, function, last_error, extended_info)

    def __str__(self) -> str:
        text = "%s failed with code %d" % (self.function, self.code)
        if self.last_error:
            text += ": " + self.last_error
        return text


class CommunicationError(Q5Error):
    """Talking to the table failed: time-out, malformed answer, device or memory error (1),
    or a general link failure (2)."""


class CalibrationError(Q5Error):
    """Calibration on the table failed (3)."""


class ParameterError(Q5Error):
    """The library refused a parameter or ran into a resource problem (10)."""


class NotConnectedError(Q5Error):
    """No instrument sits on the table (100)."""


class PositionError(Q5Error):
    """The head did not reach the position (101), or the position lies outside the table (102)."""


class WhiteBaseError(Q5Error):
    """The white base is invalid or its synchronisation failed (103)."""


class LibraryError(Q5Error):
    """Loading or using the instrument SDK failed (104)."""


_CLASS_OF_CODE: Dict[int, Type[Q5Error]] = {
    ErrorCode.COMMUNICATION: CommunicationError,
    ErrorCode.GENERAL_COMMUNICATION: CommunicationError,
    ErrorCode.CALIBRATION: CalibrationError,
    ErrorCode.PARAMETER: ParameterError,
    ErrorCode.NOT_CONNECTED: NotConnectedError,
    ErrorCode.POSITION_NOT_REACHED: PositionError,
    ErrorCode.ILLEGAL_POSITION: PositionError,
    ErrorCode.WHITE_BASE: WhiteBaseError,
    ErrorCode.LIBRARY: LibraryError,
}


def error_class(code: int) -> Type[Q5Error]:
    """The exception class that stands for `code`; :class:`Q5Error` for codes of no group
    (9 and the instrument SDK's own)."""
    return _CLASS_OF_CODE.get(int(code), Q5Error)


def make_error(code: int, function: str, last_error: str = "", extended_info: str = "") -> Q5Error:
    """The exception of the right class for a call of `function` that returned `code`."""
    return error_class(code)(code, function, last_error, extended_info)


class LibraryLoadError(OSError):
    """The q5table library could not be loaded.

    Attributes:
        tried: every path tried, in order, each with the reason it failed.
    """

    def __init__(self, message: str, tried: Sequence[Tuple[str, str]] = ()):
        self.tried = list(tried)
        lines = [message]
        for path, reason in self.tried:
            lines.append("  %s: %s" % (path, reason))
        super().__init__("\n".join(lines))


class ChartError(Exception):
    """A chart row gave another number of patches than the caller said it holds.

    Attributes:
        row: index of the row in the rows given to :meth:`Table.read_chart`, from 0.
        name: the row's name as q5t prints it: "A" for the first row, "B", ..., "AA".
        expected: the number of patches the caller gave.
        samples: the samples the scan of the row returned.
    """

    def __init__(self, row: int, expected: int, samples: Sequence[object]):
        self.row = row
        self.name = row_name(row)
        self.expected = expected
        self.samples = list(samples)
        found = len(self.samples)
        super().__init__(
            "row %s: the instrument recognised %d %s, the row has %d"
            % (self.name, found, "patch" if found == 1 else "patches", expected)
        )
