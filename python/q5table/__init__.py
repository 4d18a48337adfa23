# SPDX-License-Identifier: MIT
"""Drive the q5table scanning table and the spectrophotometer in its head from Python.

A thin layer over the q5table C library, loaded with ctypes; nothing is compiled. ::

    from q5table import Table

    with Table() as table:          # or Table("/path/to/libq5table.so")
        table.unit = "mm"
        table.home()
        table.calibrate()
        for sample in table.scan((20.0, 35.0), (180.0, 35.0)):
            print(sample.index, sample.lab)

The library is found by the path given to :class:`Table`, else by the environment variable
``Q5TABLE_LIBRARY``, else where the installation put it (the installation prefix the package
lies in, then the system's library search), else beside the package. A bare file name goes
to the system's library search, never to the current folder.
"""

from .errors import (
    CalibrationError,
    ChartError,
    CommunicationError,
    ErrorCode,
    LibraryError,
    LibraryLoadError,
    NotConnectedError,
    ParameterError,
    PositionError,
    Q5Error,
    WhiteBaseError,
)
from . import cgats
from .options import OptionKey
from .samples import WAVELENGTHS, Lab, Position, Sample, delta_e, patch_name, row_name
from .table import UNITS, ChartRow, Table

# The project's version (project() in CMakeLists.txt): the build refuses to make the wheel
# when the two differ.
__version__ = "1.1.0"

__all__ = [
    "CalibrationError",
    "ChartError",
    "ChartRow",
    "CommunicationError",
    "ErrorCode",
    "Lab",
    "LibraryError",
    "LibraryLoadError",
    "NotConnectedError",
    "OptionKey",
    "ParameterError",
    "Position",
    "PositionError",
    "Q5Error",
    "Sample",
    "Table",
    "UNITS",
    "WAVELENGTHS",
    "WhiteBaseError",
    "cgats",
    "delta_e",
    "patch_name",
    "row_name",
]
