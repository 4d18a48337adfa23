# SPDX-License-Identifier: MIT
"""Loading and calling the q5table library through ctypes (found as :mod:`._finder` says).

One :class:`Binding` exists per loaded library file and lives as long as the process: the
library's state is process-wide, a library loaded by ctypes is never unloaded, and the C
callbacks registered with it must stay alive for as long as the library may call them.
"""

from __future__ import annotations

import ctypes
import logging
import os
import sys
import threading
from typing import Any, Callable, Dict, Optional, Sequence, Tuple, Union

from . import _finder
from ._finder import LibrarySpec, PathLike

ENVIRONMENT_VARIABLE = "Q5TABLE_LIBRARY"

_log = logging.getLogger("q5table")

ErrorHandler = Callable[[str, int, str], Any]
"""An error handler: called with the failing function's name, the code and the message."""

DeviceMessageHandler = Callable[[int, str], Optional[int]]
"""A device-message handler: called with the message number and its text; its result (an
int, None for 0) goes back to the instrument SDK."""

_C_ERROR_HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p)
_C_DEVICE_MESSAGE_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_int, ctypes.c_char_p)

_FLOAT_P = ctypes.POINTER(ctypes.c_float)
_INT_P = ctypes.POINTER(ctypes.c_int)

# The 22 exports with their C prototypes (restype, argtypes).
_PROTOTYPES: Dict[str, Tuple[Any, Sequence[Any]]] = {
    "Q5_Private": (ctypes.c_int, (ctypes.c_int, ctypes.c_void_p)),
    "Q5_RegisterErrorHandler": (ctypes.c_void_p, (_C_ERROR_HANDLER,)),
    "Q5_RegisterDeviceMessageHandler": (ctypes.c_void_p, (_C_DEVICE_MESSAGE_HANDLER,)),
    "Q5_IsConnected": (ctypes.c_int, ()),
    "Q5_KeyPressed": (ctypes.c_int, ()),
    "Q5_GetNumberOfAvailableSamples": (ctypes.c_int, ()),
    "Q5_Calibrate": (ctypes.c_int, ()),
    "Q5_TriggerMeasurement": (ctypes.c_int, ()),
    "Q5_TriggerCountedScan": (ctypes.c_int, (ctypes.c_int,)),
    "Q5_GetSpectrum": (ctypes.c_int, (_FLOAT_P, ctypes.c_int)),
    "Q5_GetTriStimulus": (ctypes.c_int, (_FLOAT_P, ctypes.c_int)),
    "Q5_GetDensities": (ctypes.c_int, (_FLOAT_P, _INT_P, ctypes.c_int)),
    "Q5_GetDensity": (ctypes.c_int, (_FLOAT_P, ctypes.c_int)),
    "Q5_SetSubstrate": (ctypes.c_int, (_FLOAT_P,)),
    "Q5_SetOption": (ctypes.c_int, (ctypes.c_char_p, ctypes.c_char_p)),
    "Q5_GetOption": (ctypes.c_char_p, (ctypes.c_char_p,)),
    "Q5_IsTableConnected": (ctypes.c_int, ()),
    "Q5_GetPosition": (ctypes.c_int, (_FLOAT_P, _FLOAT_P)),
    "Q5_SetPosition": (ctypes.c_int, (ctypes.c_float, ctypes.c_float)),
    "Q5_GoToHomePosition": (ctypes.c_int, ()),
    "Q5_Scan": (ctypes.c_int, (ctypes.c_float,) * 4),
    "Q5_SynchronizeWhitebases": (ctypes.c_int, (_FLOAT_P,)),
}

EXPORTS: Tuple[str, ...] = tuple(_PROTOTYPES)

DRIVER = LibrarySpec(
    title="q5table",
    variable=ENVIRONMENT_VARIABLE,
    stems=("q5table", "q5table_sim"),
    soversion="1",
    exports=EXPORTS,
)
"""The driver: the product, or the build for the simulated table."""


def instrument_sdk_hint() -> str:
    """Where the library looks for the instrument SDK, and how to point it at one: one line."""
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        return (
            "the instrument SDK ostrel.dll is looked for in the application's folder and in "
            "System32, never in the current directory: put it beside the application"
        )
    return (
        "the instrument SDK libostrel.so is looked for along LD_LIBRARY_PATH, beside the "
        "q5table library and in the system's library folders: put it beside the library or "
        "name its folder in LD_LIBRARY_PATH"
    )


def encode_text(text: Union[str, bytes], what: str) -> bytes:
    """Text for the library: str as UTF-8, bytes as they are; an embedded NUL is refused,
    since the library would see only the part before it."""
    if isinstance(text, bytes):
        data = text
    elif isinstance(text, str):
        data = text.encode("utf-8", "surrogateescape")
    else:
        raise TypeError("%s must be str or bytes, not %s" % (what, type(text).__name__))
    if b"\0" in data:
        raise ValueError("%s must not contain a NUL character" % what)
    return data


def decode_text(data: Optional[bytes]) -> str:
    """Text from the library; bytes that are not UTF-8 survive a round trip unchanged."""
    if not data:
        return ""
    return data.decode("utf-8", "surrogateescape")


class CallOutcome:
    """What one library call left behind besides its result."""

    __slots__ = ("failure", "callback_error")

    def __init__(self) -> None:
        # (function name, code, message) when the library reported a failure to its handler.
        self.failure: Optional[Tuple[str, int, str]] = None
        # The first exception a Python handler raised during the call.
        self.callback_error: Optional[BaseException] = None


class Binding:
    """One loaded library: its functions, its handlers and a lock serialising calls.

    The library is single-threaded; calls from several Python threads take turns. The error
    handler runs inside the failing call; the device-message handler may run on the
    instrument SDK's thread and so never takes the lock.
    """

    def __init__(self, path: str, dll: ctypes.CDLL):
        self.path = path
        self._dll = dll
        self._functions: Dict[str, Any] = {}
        for name, (restype, argtypes) in _PROTOTYPES.items():
            function = getattr(dll, name)
            function.restype = restype
            function.argtypes = list(argtypes)
            self._functions[name] = function
        self._lock = threading.RLock()
        self._calling_thread: Optional[int] = None
        self._outcome: Optional[CallOutcome] = None
        self._in_handler = False
        self.error_handler: Optional[ErrorHandler] = None
        self.device_message_handler: Optional[DeviceMessageHandler] = None
        # Kept here so that the C callbacks live as long as the library can call them.
        self._c_error_handler = _C_ERROR_HANDLER(self._on_error)
        self._c_device_message_handler = _C_DEVICE_MESSAGE_HANDLER(self._on_device_message)
        self.owner: Any = None

    def call(self, name: str, *args: Any) -> Tuple[Any, CallOutcome]:
        """Calls export `name` and returns its result with what the handlers saw meanwhile."""
        return self.call_through(self._functions[name], *args)

    def call_through(self, function: Callable[..., Any], *args: Any) -> Tuple[Any, CallOutcome]:
        """Calls `function`, an export or a function of another library that calls this one's
        exports (the chart library), as one call of this library: with the lock held, so
        that no other thread's call comes between its calls, and with what the handlers saw
        meanwhile. Handlers that :meth:`run_handler` runs during it cannot call the library."""
        with self._lock:
            if self._in_handler:
                raise RuntimeError(
                    "the q5table library cannot be called from inside one of its handlers"
                )
            outcome = CallOutcome()
            self._outcome = outcome
            self._calling_thread = threading.get_ident()
            try:
                result = function(*args)
            finally:
                self._outcome = None
                self._calling_thread = None
            return result, outcome

    def address(self, name: str) -> int:
        """The address of export `name`, for a library that calls the driver itself."""
        return int(ctypes.cast(self._functions[name], ctypes.c_void_p).value or 0)

    @property
    def lock(self) -> "threading.RLock":
        """Held across a call and the reading of its error texts, so that no other thread's
        call comes between them."""
        return self._lock

    def register_handlers(self) -> bool:
        """Installs this binding's C callbacks with the library; False when the library
        refused the error handler. The library forgets its error handler on "Reset" with
        "All", so this runs again after every reset."""
        self.call("Q5_RegisterErrorHandler", self._c_error_handler)
        # The registration answers null both for "none before" and for a failure; a second
        # one answers the first's handler only when the first took.
        previous, _ = self.call("Q5_RegisterErrorHandler", self._c_error_handler)
        self.call("Q5_RegisterDeviceMessageHandler", self._c_device_message_handler)
        return bool(previous == ctypes.cast(self._c_error_handler, ctypes.c_void_p).value)

    def refusal_code(self) -> int:
        """The code the library answers a call with that it must refuse (a null output): 10
        from a library that works, the code of its own failure from one that cannot start."""
        code, _ = self.call("Q5_GetSpectrum", None, 0)
        return int(code)

    def _on_error(self, function: Optional[bytes], code: int, message: Optional[bytes]) -> None:
        try:
            name, text = decode_text(function), decode_text(message)
            if self._outcome is not None and self._outcome.failure is None:
                self._outcome.failure = (name, int(code), text)
            handler = self.error_handler
            if handler is not None:
                self.run_handler(handler, name, int(code), text)
        except BaseException as exc:  # nothing may unwind into the library
            self._defer(exc, "error handler")

    def _on_device_message(self, message: int, text: Optional[bytes]) -> int:
        try:
            handler = self.device_message_handler
            if handler is None:
                return 0
            result = self.run_handler(handler, int(message), decode_text(text))
            if result is None:
                return 0
            if isinstance(result, bool) or not isinstance(result, int):
                raise TypeError(
                    "a device-message handler returns an int or None, not %s"
                    % type(result).__name__
                )
            return int(ctypes.c_int(result).value)
        except BaseException as exc:  # nothing may unwind into the library
            self._defer(exc, "device-message handler")
            return 0

    def run_handler(self, handler: Callable[..., Any], *args: Any) -> Any:
        """Runs a Python handler; on the thread of the running call, the library cannot be
        called from it."""
        on_call_thread = self._calling_thread == threading.get_ident()
        if on_call_thread:
            self._in_handler = True
        try:
            return handler(*args)
        finally:
            if on_call_thread:
                self._in_handler = False

    def _defer(self, exc: BaseException, where: str) -> None:
        """Hands an exception of a Python handler to the caller of the running call, which
        raises it once the library has returned; one raised outside any call of this thread
        (a device message on the instrument SDK's thread) can only be logged."""
        outcome = self._outcome
        if outcome is not None and self._calling_thread == threading.get_ident():
            if outcome.callback_error is None:
                outcome.callback_error = exc
            return
        _log.error(
            "exception in the q5table %s", where, exc_info=(type(exc), exc, exc.__traceback__)
        )


_bindings: Dict[str, Binding] = {}
_bindings_lock = threading.Lock()


def load(library: Optional[PathLike] = None) -> Binding:
    """The binding of the library found as :func:`._finder.candidates` says.

    Raises:
        LibraryLoadError: no candidate could be loaded, or the file loaded lacks some of the
            22 exports; the message lists every place tried with its reason.
    """
    with _bindings_lock:
        path, dll = _finder.find(DRIVER, library)
        key = os.path.realpath(path)
        binding = _bindings.get(key)
        if binding is None:
            binding = Binding(path, dll)
            _bindings[key] = binding
        return binding
