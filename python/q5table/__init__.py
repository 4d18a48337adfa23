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

:mod:`q5table.chart` lays charts out, teaches where a printed one lies and reads it into a
measurement file, through the chart library over the table's driver.
"""

from .errors import (
    CalibrationError,
    ChartError,
    ChartErrorCode,
    ChartFileError,
    ChartInterrupted,
    ChartSettingError,
    ChartTableError,
    CommunicationError,
    ErrorCode,
    LibraryError,
    LibraryLoadError,
    MeasurementFileError,
    NotConnectedError,
    ParameterError,
    PlacementError,
    PositionError,
    Q5ChartError,
    Q5Error,
    ReadingError,
    WhiteBaseError,
)
from . import cgats, chart
from .options import OptionKey
from .samples import SPECTRAL_VALUES, WAVELENGTHS, Lab, Position, Sample, delta_e, patch_name, row_name
from .table import UNITS, ChartRow, Table, Unit

# The project's version (project() in CMakeLists.txt): the build refuses to make the wheel
# when the two differ.
__version__ = "1.1.0"

__all__ = [
    "CalibrationError",
    "ChartError",
    "ChartErrorCode",
    "ChartFileError",
    "ChartInterrupted",
    "ChartRow",
    "ChartSettingError",
    "ChartTableError",
    "CommunicationError",
    "ErrorCode",
    "Lab",
    "LibraryError",
    "LibraryLoadError",
    "MeasurementFileError",
    "NotConnectedError",
    "OptionKey",
    "ParameterError",
    "PlacementError",
    "Position",
    "PositionError",
    "Q5ChartError",
    "Q5Error",
    "ReadingError",
    "SPECTRAL_VALUES",
    "Sample",
    "Table",
    "UNITS",
    "Unit",
    "WAVELENGTHS",
    "WhiteBaseError",
    "cgats",
    "chart",
    "delta_e",
    "patch_name",
    "row_name",
]
