# SPDX-License-Identifier: MIT
"""Exceptions raised by the q5table package.

Every non-zero code that the library returns becomes a :class:`Q5Error`, or the subclass for
its group, carrying the code, the library's last error and its extended error information.
A library that cannot be loaded at all is a :class:`LibraryLoadError`, which carries no code.
A failure of the chart library (:mod:`q5table.chart`) is a :class:`Q5ChartError`, or the
subclass for its group, carrying the library's code and text.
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
        meaning: what the failure means, where the package knows more than the library says
            (a calibration whose dirt check failed every time); "" otherwise. ``str()`` ends
            with it as a sentence.
    """

    meaning: str = ""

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
        if self.meaning:
            text += " " + self.meaning[0].upper() + self.meaning[1:] + "."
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


class ChartErrorCode(enum.IntEnum):
    """What failed in the chart library (:mod:`q5table.chart`): the codes of q5chart.h."""

    OK = 0
    PARAMETER = 1
    SETTING = 2
    DOES_NOT_FIT = 3
    BAD_FILE = 4
    GEOMETRY = 5
    CANNOT_WRITE = 6
    DRIVER = 7
    TABLE = 8
    PLACEMENT = 9
    READING = 10
    INTERRUPTED = 11
    OUTPUT_COMPLETE = 12
    OUTPUT_PARTIAL = 13
    OUTPUT_UNUSABLE = 14
    OTHER_INSTRUMENT = 15
    BUSY = 16
    OVERWRITE = 17
    INTERNAL = 18


class Q5ChartError(Exception):
    """A call of the chart library failed; the message is the library's own sentence, which
    names the file, patch or strip.

    Attributes:
        code: a :class:`ChartErrorCode` (a plain int for a code this package does not know).
        text: the library's text.
    """

    def __init__(self, code: int, text: str):
        try:
            self.code: int = ChartErrorCode(int(code))
        except ValueError:
            self.code = int(code)
        self.text = text
        super().__init__(self.code, text)

    def __str__(self) -> str:
        return self.text or "the chart library failed with code %d" % int(self.code)


class ChartSettingError(Q5ChartError, ValueError):
    """An argument or setting the chart library refuses (1, 2), or a target whose patches do
    not fit the paper (3)."""


class ChartFileError(Q5ChartError):
    """A target, layout, placement or reference file that cannot be read or used (4), a layout
    whose geometry does not hold together (5), a file that cannot be written (6), or a file
    to write that is one of the files read (17)."""


class ChartTableError(Q5ChartError):
    """The driver failed under the chart library (8), or lacks a function (7).

    Attributes:
        function: the driver's call that failed ("Q5_Scan", 'Q5_GetOption("Q5TSerialNumber")');
            "" when the library names none.
        table_code: the code it returned, -1 for a call that returns none.
        last_error: the driver's "LastError" text for it.
        extended_info: its "ExtendedErrorInformation" text.
    """

    def __init__(self, code: int, text: str, function: str = "", table_code: int = -1,
                 last_error: str = "", extended_info: str = ""):
        super().__init__(code, text)
        self.function = function
        self.table_code = int(table_code)
        self.last_error = last_error
        self.extended_info = extended_info


class PlacementError(Q5ChartError):
    """Taught points that do not fit the layout or lie mirrored, or a strip out of the
    table's reach (9)."""


class ReadingError(Q5ChartError):
    """The instrument does not find a strip's patches where the layout has them, after every
    retry (10)."""


class ChartInterrupted(Q5ChartError):
    """The read or teaching stopped because it was asked to (11): an :class:`Interrupt` was
    set, or a callback raised. A read keeps every strip read until then."""


class MeasurementFileError(Q5ChartError):
    """The measurement file holds the whole chart already (12) or a part of it, and no resume
    was asked (13); it cannot be resumed from (14); it was read with another instrument or
    table (15); another read writes it (16)."""


_CHART_CLASS_OF_CODE: Dict[int, Type[Q5ChartError]] = {
    ChartErrorCode.PARAMETER: ChartSettingError,
    ChartErrorCode.SETTING: ChartSettingError,
    ChartErrorCode.DOES_NOT_FIT: ChartSettingError,
    ChartErrorCode.BAD_FILE: ChartFileError,
    ChartErrorCode.GEOMETRY: ChartFileError,
    ChartErrorCode.CANNOT_WRITE: ChartFileError,
    ChartErrorCode.OVERWRITE: ChartFileError,
    ChartErrorCode.DRIVER: ChartTableError,
    ChartErrorCode.TABLE: ChartTableError,
    ChartErrorCode.PLACEMENT: PlacementError,
    ChartErrorCode.READING: ReadingError,
    ChartErrorCode.INTERRUPTED: ChartInterrupted,
    ChartErrorCode.OUTPUT_COMPLETE: MeasurementFileError,
    ChartErrorCode.OUTPUT_PARTIAL: MeasurementFileError,
    ChartErrorCode.OUTPUT_UNUSABLE: MeasurementFileError,
    ChartErrorCode.OTHER_INSTRUMENT: MeasurementFileError,
    ChartErrorCode.BUSY: MeasurementFileError,
}


def chart_error_class(code: int) -> Type[Q5ChartError]:
    """The exception class that stands for the chart library's `code`; :class:`Q5ChartError`
    for codes of no group (18, and codes this package does not know)."""
    return _CHART_CLASS_OF_CODE.get(int(code), Q5ChartError)
