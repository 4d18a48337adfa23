# SPDX-License-Identifier: MIT
"""Where the package looks for a C library, and the loading of the first file that serves.

Every library the package loads is found by the same rules; a :class:`LibrarySpec` holds
what differs between them (file names, environment variable, the functions a file must
export). :func:`named` is the rule for a library the user names, :func:`candidates` the
order of the places looked in, :func:`find` the loading.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import re
import sys
import sysconfig
from typing import List, NamedTuple, Optional, Tuple, Union

from .errors import LibraryLoadError

PathLike = Union[str, "os.PathLike[str]"]


class LibrarySpec(NamedTuple):
    """One C library of the package."""

    title: str
    """How messages name it: "q5table"."""
    variable: str
    """The environment variable that names the file to load."""
    stems: Tuple[str, ...]
    """Its builds' base names, the product first: ("q5table", "q5table_sim")."""
    soversion: str
    """The major version in its run-time file name."""
    exports: Tuple[str, ...]
    """The functions a file must export to be taken."""


def _windows() -> bool:
    return sys.platform.startswith("win") or sys.platform == "cygwin"


def library_names(spec: LibrarySpec) -> List[str]:
    """File names of the library on this platform, the product first, then the other
    builds; on Linux the run-time name (the SONAME) before the development link, which only
    the development files install."""
    names: List[str] = []
    for stem in spec.stems:
        if _windows():
            names.append("%s.dll" % stem)
        elif sys.platform == "darwin":
            names += ["lib%s.%s.dylib" % (stem, spec.soversion), "lib%s.dylib" % stem]
        else:
            names += ["lib%s.so.%s" % (stem, spec.soversion), "lib%s.so" % stem]
    return names


# <prefix>/lib/pythonX.Y/site-packages (a venv, --prefix, /usr/local on Debian with
# dist-packages, /usr with lib/python3/dist-packages), or <prefix>/Lib/site-packages.
_SITE_FOLDER = re.compile(
    r"^(?P<prefix>.*?)[\\/](?:lib(?:32|64)?[\\/]python3(?:\.\d+)?|Lib)[\\/]"
    r"(?:site|dist)-packages$"
)

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def install_prefix(package_dir: Optional[str] = None) -> Optional[str]:
    """The installation prefix the package lies in, from the folder that holds it; None
    when it is not installed (a source tree on PYTHONPATH)."""
    if package_dir is None:
        package_dir = _PACKAGE_DIR
    match = _SITE_FOLDER.match(os.path.dirname(os.path.abspath(package_dir)))
    return match.group("prefix") or os.sep if match else None


def prefix_library_folders(prefix: str) -> List[str]:
    """Where an installation into `prefix` puts the library, as CMake's GNUInstallDirs lays
    it out: lib/<multiarch>, lib64 or lib (bin on Windows); the simulated-table build in
    q5table/sim below it."""
    if _windows():
        folders = [os.path.join(prefix, "bin")]
    else:
        libdirs = ["lib64", "lib"]
        multiarch = sysconfig.get_config_var("MULTIARCH")
        if multiarch:
            libdirs.insert(0, os.path.join("lib", multiarch))
        folders = [os.path.join(prefix, d) for d in libdirs]
    return folders + [os.path.join(f, "q5table", "sim") for f in folders]


def _current_folder() -> Optional[str]:
    try:
        return os.getcwd()
    except OSError:  # the folder was removed
        return None


# A relative path in an environment variable names a file from where the program started,
# not from wherever it has moved since: it is taken from the folder current at import.
_IMPORT_FOLDER = _current_folder()


class Candidate(NamedTuple):
    """One place to load a library from: a path, or a name for the system's search (empty
    when the search found none); `note` says how a name the user gave became it."""

    where: str
    by_name: bool = False
    note: str = ""


def named(name: PathLike, given: str, base: Optional[str], base_is: str) -> Candidate:
    """The one rule for a library the user names (`given` says where: "the path given",
    "Q5TABLE_LIBRARY"): a bare file name goes to the system's library search, never to the
    current folder; a path with a folder in it is taken as it is, a relative one from the
    folder `base` (which `base_is` describes)."""
    text = os.fspath(name)
    if not os.path.dirname(text):
        return Candidate(text, by_name=True,
                         note="%s names no folder, so the system's library search looks for "
                              "it; write %s for a file in the current folder"
                         % (given, os.path.join(os.curdir, text)))
    if os.path.isabs(text):
        return Candidate(text)
    if base is None:
        return Candidate(text, note="%s is the relative path %s, and %s was removed"
                                    % (given, text, base_is))
    return Candidate(os.path.join(base, text),
                     note="%s is the relative path %s, taken from %s, %s"
                          % (given, text, base, base_is))


def candidates(spec: LibrarySpec,
               library: Optional[PathLike] = None) -> Tuple[str, List[Candidate]]:
    """Where to look for the library, in order, and how the list was chosen.

    An explicit `library` is the only candidate (a relative path from the current folder);
    otherwise the environment variable, when set, is the only one (a relative path from the
    folder current when the package was imported); otherwise, in this order: the library
    folders of the installation prefix the package lies in (:func:`install_prefix`), the
    system's library search (``ctypes.util.find_library``), and each name of
    :func:`library_names` inside the package's folder, then beside that folder.
    """
    if library is not None:
        return "at the path given", [
            named(library, "the path given", _current_folder(), "the current folder")]
    from_env = os.environ.get(spec.variable)
    if from_env:
        return "at %s" % spec.variable, [
            named(from_env, spec.variable, _IMPORT_FOLDER,
                  "the folder current when the package was imported")]
    found: List[Candidate] = []
    prefix = install_prefix()
    if prefix is not None:
        for folder in prefix_library_folders(prefix):
            found += [Candidate(os.path.join(folder, n)) for n in library_names(spec)]
    # An empty name stands for a search that found nothing, so that the list says so.
    found.append(Candidate(ctypes.util.find_library(spec.stems[0]) or "", by_name=True))
    for folder in (_PACKAGE_DIR, os.path.dirname(_PACKAGE_DIR)):
        found += [Candidate(os.path.join(folder, n)) for n in library_names(spec)]
    how = (
        "where the installation put it, in the system's library search and beside the package"
        " (pass a path or set %s to load another)" % spec.variable
    )
    return how, found


def _loaded_path(dll: ctypes.CDLL, function: str, fallback: str) -> str:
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
    address = ctypes.cast(getattr(dll, function), ctypes.c_void_p).value
    if dladdr(address, ctypes.byref(info)) == 0 or not info.dli_fname:
        return fallback
    return os.path.abspath(os.fsdecode(info.dli_fname))


def find(spec: LibrarySpec, library: Optional[PathLike] = None) -> Tuple[str, ctypes.CDLL]:
    """The path and handle of the first candidate that loads and has every export.

    Raises:
        LibraryLoadError: none did; the message lists every place tried with its reason.
    """
    how, found = candidates(spec, library)
    tried: List[Tuple[str, str]] = []

    def failed(label: str, reason: str, candidate: Candidate) -> None:
        tried.append((label, reason + (" (%s)" % candidate.note if candidate.note else "")))

    for candidate in found:
        if candidate.by_name:
            label = "the system's library search for %s" % (
                candidate.where if candidate.note else spec.title)
            if not candidate.where:
                failed(label, "not found", candidate)
                continue
        else:
            label = os.path.abspath(candidate.where)
            if not os.path.exists(label):
                failed(label, "no such file", candidate)
                continue
        try:
            dll = ctypes.CDLL(candidate.where if candidate.by_name else label)
        except OSError as exc:
            failed(label, str(exc), candidate)
            continue
        missing = [name for name in spec.exports if not hasattr(dll, name)]
        if missing:
            failed(label, "not a %s library: lacks %s" % (spec.title, ", ".join(missing)),
                   candidate)
            continue
        if candidate.by_name:
            return _loaded_path(dll, spec.exports[0], candidate.where), dll
        return label, dll
    raise LibraryLoadError("cannot load the %s library, looked %s; tried:" % (spec.title, how),
                           tried)
