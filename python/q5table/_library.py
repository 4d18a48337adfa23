# SPDX-License-Identifier: MIT
"""Finding, loading and calling the q5table library through ctypes.

One :class:`Binding` exists per loaded library file and lives as long as the process: the
library's state is process-wide, a library loaded by ctypes is never unloaded, and the C
callbacks registered with it must stay alive for as long as the library may call them.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import logging
import os
import re
import sys
import sysconfig
import threading
from typing import Any, Callable, Dict, List, NamedTuple, Optional, Sequence, Tuple, Union

from .errors import LibraryLoadError

ENVIRONMENT_VARIABLE = "Q5TABLE_LIBRARY"

_log = logging.getLogger("q5table")

PathLike = Union[str, "os.PathLike[str]"]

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


def library_names() -> List[str]:
    """File names of the library on this platform, the product first, then the build for
    the simulated table; on Linux the run-time name (the SONAME) before the development
    link, which only the development files install."""
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        return ["q5table.dll", "q5table_sim.dll"]
    if sys.platform == "darwin":
        return ["libq5table.1.dylib", "libq5table.dylib", "libq5table_sim.1.dylib",
                "libq5table_sim.dylib"]
    return ["libq5table.so.1", "libq5table.so", "libq5table_sim.so.1", "libq5table_sim.so"]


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


# <prefix>/lib/pythonX.Y/site-packages (a venv, --prefix, /usr/local on Debian with
# dist-packages, /usr with lib/python3/dist-packages), or <prefix>/Lib/site-packages.
_SITE_FOLDER = re.compile(
    r"^(?P<prefix>.*?)[\\/](?:lib(?:32|64)?[\\/]python3(?:\.\d+)?|Lib)[\\/]"
    r"(?:site|dist)-packages$"
)


def install_prefix(package_dir: Optional[str] = None) -> Optional[str]:
    """The installation prefix the package lies in, from the folder that holds it; None
    when it is not installed (a source tree on PYTHONPATH)."""
    if package_dir is None:
        package_dir = os.path.dirname(os.path.abspath(__file__))
    match = _SITE_FOLDER.match(os.path.dirname(os.path.abspath(package_dir)))
    return match.group("prefix") or os.sep if match else None


def prefix_library_folders(prefix: str) -> List[str]:
    """Where an installation into `prefix` puts the library, as CMake's GNUInstallDirs lays
    it out: lib/<multiarch>, lib64 or lib (bin on Windows); the simulated-table build in
    q5table/sim below it."""
    if sys.platform.startswith("win") or sys.platform == "cygwin":
        folders = [os.path.join(prefix, "bin")]
    else:
        libdirs = ["lib64", "lib"]
        multiarch = sysconfig.get_config_var("MULTIARCH")
        if multiarch:
            libdirs.insert(0, os.path.join("lib", multiarch))
        folders = [os.path.join(prefix, d) for d in libdirs]
    return folders + [os.path.join(f, "q5table", "sim") for f in folders]


class Candidate(NamedTuple):
    """One place to load the library from: a path, or a name the system's search found
    (empty when it found none)."""

    where: str
    by_name: bool = False


def candidates(library: Optional[PathLike] = None) -> Tuple[str, List[Candidate]]:
    """Where to look for the library, in order, and how the list was chosen.

    An explicit `library` is the only candidate; otherwise the environment variable
    Q5TABLE_LIBRARY, when set, is the only one; otherwise, in this order: the library
    folders of the installation prefix the package lies in (:func:`install_prefix`), the
    system's library search (``ctypes.util.find_library("q5table")``), and each name of
    :func:`library_names` inside the package's folder, then beside that folder.
    """
    if library is not None:
        return "at the path given", [Candidate(os.fspath(library))]
    from_env = os.environ.get(ENVIRONMENT_VARIABLE)
    if from_env:
        return "at %s" % ENVIRONMENT_VARIABLE, [Candidate(from_env)]
    package_dir = os.path.dirname(os.path.abspath(__file__))
    found: List[Candidate] = []
    prefix = install_prefix(package_dir)
    if prefix is not None:
        for folder in prefix_library_folders(prefix):
            found += [Candidate(os.path.join(folder, n)) for n in library_names()]
    # An empty name stands for a search that found nothing, so that the list says so.
    found.append(Candidate(ctypes.util.find_library("q5table") or "", by_name=True))
    for folder in (package_dir, os.path.dirname(package_dir)):
        found += [Candidate(os.path.join(folder, n)) for n in library_names()]
    how = (
        "where the installation put it, in the system's library search and beside the package"
        " (pass a path or set %s to load another)" % ENVIRONMENT_VARIABLE
    )
    return how, found


def _loaded_path(dll: ctypes.CDLL, fallback: str) -> str:
    """The file the system loaded for a library found by name (dladdr of one of its
    functions); `fallback` where the system cannot tell."""

    class _DlInfo(ctypes.Structure):
        _fields_ = [
            ("dli_fname", ctypes.c_char_p),
            ("dli_fbase", ctypes.c_void_p),
            ("dli_sname", ctypes.c_char_p),
            ("dli_saddr", ctypes.c_void_p),
        ]

    try:
        dladdr = ctypes.CDLL(None).dladdr
    except (AttributeError, OSError, TypeError):
        return fallback
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(_DlInfo)]
    dladdr.restype = ctypes.c_int
    info = _DlInfo()
    address = ctypes.cast(dll.Q5_GetOption, ctypes.c_void_p).value
    if dladdr(address, ctypes.byref(info)) == 0 or not info.dli_fname:
        return fallback
    return os.path.abspath(os.fsdecode(info.dli_fname))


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
        with self._lock:
            if self._in_handler:
                raise RuntimeError(
                    "the q5table library cannot be called from inside one of its handlers"
                )
            outcome = CallOutcome()
            self._outcome = outcome
            self._calling_thread = threading.get_ident()
            try:
                result = self._functions[name](*args)
            finally:
                self._outcome = None
                self._calling_thread = None
            return result, outcome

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
                self._run_handler(handler, name, int(code), text)
        except BaseException as exc:  # nothing may unwind into the library
            self._defer(exc, "error handler")

    def _on_device_message(self, message: int, text: Optional[bytes]) -> int:
        try:
            handler = self.device_message_handler
            if handler is None:
                return 0
            result = self._run_handler(handler, int(message), decode_text(text))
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

    def _run_handler(self, handler: Callable[..., Any], *args: Any) -> Any:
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
    """The binding of the library found as :func:`candidates` says.

    Raises:
        LibraryLoadError: no candidate could be loaded, or the file loaded lacks some of the
            22 exports; the message lists every place tried with its reason.
    """
    how, found = candidates(library)
    tried: List[Tuple[str, str]] = []
    for candidate in found:
        if candidate.by_name:
            label = "the system's library search for q5table"
            if not candidate.where:
                tried.append((label, "not found"))
                continue
        else:
            label = os.path.abspath(candidate.where)
            if not os.path.exists(label):
                tried.append((label, "no such file"))
                continue
        with _bindings_lock:
            if not candidate.by_name:
                binding = _bindings.get(os.path.realpath(label))
                if binding is not None:
                    return binding
            try:
                dll = ctypes.CDLL(candidate.where if candidate.by_name else label)
            except OSError as exc:
                tried.append((label, str(exc)))
                continue
            missing = [name for name in EXPORTS if not hasattr(dll, name)]
            if missing:
                tried.append((label, "not a q5table library: lacks " + ", ".join(missing)))
                continue
            path = _loaded_path(dll, candidate.where) if candidate.by_name else label
            key = os.path.realpath(path)
            binding = _bindings.get(key)
            if binding is None:
                binding = Binding(path, dll)
                _bindings[key] = binding
            return binding
    raise LibraryLoadError("cannot load the q5table library, looked %s; tried:" % how, tried)
