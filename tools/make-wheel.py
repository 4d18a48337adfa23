#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes the Python package's wheel without setuptools, wheel or a network.

    make-wheel.py --version VERSION --out FOLDER [--tree FOLDER] [SOURCE]

SOURCE (default: python/ beside this script) is the folder of pyproject.toml. The wheel,
FOLDER/<name>-VERSION-py3-none-any.whl, holds the packages and package data that
pyproject.toml's [tool.setuptools] names and the metadata its [project] table gives, so that
it carries what `pip install ./python` would build. VERSION is the project's version (CMake's
project()); the package's own __version__ must say the same, or nothing is made.

The same sources give the same bytes: the entries are sorted, every entry has the same date
and mode, and nothing is compressed (deflate's output differs between zlib builds).
--tree also lays the wheel's files out as an installation would (without RECORD), for the
Debian package.
"""

from __future__ import annotations

import argparse
import ast
import base64
import fnmatch
import hashlib
import os
import re
import sys
import tempfile
import zipfile
from typing import Dict, List, Tuple

try:
    import tomllib
except ImportError:  # Python 3.10 and older
    sys.exit("make-wheel.py: needs Python 3.11 or later (tomllib), this is %d.%d"
             % sys.version_info[:2])

TAG = "py3-none-any"
# The earliest date a zip entry can carry; every entry carries it.
ENTRY_DATE = (1980, 1, 1, 0, 0, 0)

# The [project] keys this script writes into the metadata. Any other key would reach a wheel
# that setuptools builds and not this one, so it is refused until this script knows it.
PROJECT_KEYS = {
    "name", "version", "dynamic", "description", "readme", "requires-python", "license",
    "license-files", "classifiers", "dependencies", "optional-dependencies", "keywords",
    "urls",
}


class Refused(Exception):
    """The sources cannot make a wheel; the text says why."""


def read_pyproject(source: str) -> dict:
    with open(os.path.join(source, "pyproject.toml"), "rb") as file:
        return tomllib.load(file)


def package_version(source: str, package: str) -> str:
    """The __version__ the package's __init__.py assigns, read without importing it."""
    path = os.path.join(source, package, "__init__.py")
    with open(path, encoding="utf-8") as file:
        tree = ast.parse(file.read(), path)
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(
            isinstance(t, ast.Name) and t.id == "__version__" for t in node.targets
        ):
            if isinstance(node.value, ast.Constant) and isinstance(node.value.value, str):
                return node.value.value
    raise Refused("%s assigns no __version__ string" % path)


def check_version(project: dict, setuptools: dict, source: str, package: str,
                  version: str) -> None:
    """The project's version is the one version: pyproject.toml takes the package's, which
    must be it."""
    if "version" in project or "version" not in project.get("dynamic", []):
        raise Refused("pyproject.toml must take the version from the package "
                      "(dynamic = [\"version\"]), not state one of its own")
    dynamic = setuptools.get("dynamic", {}).get("version", {}).get("attr", "")
    if dynamic != "%s.__version__" % package:
        raise Refused("pyproject.toml takes the version from %r, not %s.__version__"
                      % (dynamic, package))
    found = package_version(source, package)
    if found != version:
        raise Refused("%s/__init__.py says __version__ = %r, the project's version "
                      "(project() in CMakeLists.txt) is %r: make them agree"
                      % (package, found, version))


def package_files(source: str, setuptools: dict) -> List[str]:
    """The files setuptools would put in the wheel: each named package's modules and the
    package data its patterns match, as paths relative to SOURCE with '/'."""
    packages = setuptools.get("packages")
    if not packages:
        raise Refused("pyproject.toml names no packages ([tool.setuptools] packages)")
    data = setuptools.get("package-data", {})
    files = []
    for package in packages:
        folder = os.path.join(source, *package.split("."))
        patterns = ["*.py"] + list(data.get(package, []))
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path) and any(fnmatch.fnmatchcase(name, p) for p in patterns):
                files.append("/".join(package.split(".") + [name]))
    return files


def metadata(project: dict, source: str, version: str, licence_files: List[str]) -> str:
    """Core metadata 2.4 (the METADATA file) of the [project] table."""
    unknown = sorted(set(project) - PROJECT_KEYS)
    if unknown:
        raise Refused("pyproject.toml's [project] has keys this script does not write: %s"
                      % ", ".join(unknown))
    licence = project.get("license")
    if not isinstance(licence, str):
        raise Refused("pyproject.toml's license must be an SPDX expression (license = \"MIT\")")
    lines = [
        ("Metadata-Version", "2.4"),
        ("Name", project["name"]),
        ("Version", version),
    ]
    if "description" in project:
        lines.append(("Summary", project["description"]))
    if "keywords" in project:
        lines.append(("Keywords", ",".join(project["keywords"])))
    for label, url in project.get("urls", {}).items():
        lines.append(("Project-URL", "%s, %s" % (label, url)))
    lines.append(("License-Expression", licence))
    lines += [("License-File", name) for name in licence_files]
    lines += [("Classifier", c) for c in project.get("classifiers", [])]
    if "requires-python" in project:
        lines.append(("Requires-Python", project["requires-python"]))
    lines += [("Requires-Dist", d) for d in project.get("dependencies", [])]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append(("Provides-Extra", extra))
        lines += [("Requires-Dist", '%s; extra == "%s"' % (r, extra)) for r in requirements]
    body = ""
    readme = project.get("readme")
    if readme is not None:
        if not isinstance(readme, str) or not readme.endswith(".md"):
            raise Refused("pyproject.toml's readme must name a Markdown file")
        lines.append(("Description-Content-Type", "text/markdown"))
        with open(os.path.join(source, readme), encoding="utf-8") as file:
            body = "\n" + file.read()
    return "".join("%s: %s\n" % line for line in lines) + body


def wheel_files(source: str, version: str) -> Tuple[str, str, Dict[str, bytes]]:
    """The wheel's name, its .dist-info folder and its files (RECORD aside), by their path in
    the wheel."""
    pyproject = read_pyproject(source)
    project = pyproject.get("project", {})
    setuptools = pyproject.get("tool", {}).get("setuptools", {})
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version):
        raise Refused("%r is no release version" % version)
    name = project.get("name", "")
    if not re.fullmatch(r"[a-z0-9_]+", name):
        raise Refused("the project's name %r needs normalising, which this script does not do"
                      % name)
    packages = package_files(source, setuptools)
    check_version(project, setuptools, source, packages[0].split("/")[0], version)
    files: Dict[str, bytes] = {}
    for path in packages:
        with open(os.path.join(source, *path.split("/")), "rb") as file:
            files[path] = file.read()
    dist_info = "%s-%s.dist-info" % (name, version)
    licences = []
    for pattern in project.get("license-files", []):
        path = os.path.join(source, pattern)
        if not os.path.isfile(path):
            raise Refused("pyproject.toml's license-files: no file %s" % path)
        with open(path, "rb") as file:
            files["%s/licenses/%s" % (dist_info, pattern)] = file.read()
        licences.append(pattern)
    files[dist_info + "/METADATA"] = metadata(project, source, version, licences).encode("utf-8")
    files[dist_info + "/WHEEL"] = (
        "Wheel-Version: 1.0\nGenerator: q5table (tools/make-wheel.py)\n"
        "Root-Is-Purelib: true\nTag: %s\n" % TAG
    ).encode("ascii")
    return "%s-%s-%s.whl" % (name, version, TAG), dist_info, files


def record(files: Dict[str, bytes], record_path: str) -> bytes:
    lines = []
    for path in files:
        digest = base64.urlsafe_b64encode(hashlib.sha256(files[path]).digest()).rstrip(b"=")
        lines.append("%s,sha256=%s,%d\n" % (path, digest.decode("ascii"), len(files[path])))
    lines.append("%s,,\n" % record_path)
    return "".join(lines).encode("utf-8")


def ordered(files: Dict[str, bytes]) -> Dict[str, bytes]:
    """The package's files first, then the metadata, each sorted (RECORD comes last)."""
    return dict(sorted(files.items(), key=lambda item: (".dist-info/" in item[0], item[0])))


def write_wheel(path: str, files: Dict[str, bytes]) -> None:
    """Writes the zip aside and renames it, so that an interrupted build leaves no wheel that
    looks finished."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=".wheel-", dir=folder)
    try:
        with os.fdopen(handle, "wb") as stream, zipfile.ZipFile(stream, "w") as archive:
            for name, data in files.items():
                entry = zipfile.ZipInfo(name, date_time=ENTRY_DATE)
                entry.create_system = 3  # Unix, so that the mode below counts
                entry.external_attr = 0o100644 << 16
                entry.compress_type = zipfile.ZIP_STORED
                archive.writestr(entry, data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def write_tree(folder: str, files: Dict[str, bytes]) -> None:
    """The wheel's files as pip would install them, RECORD aside (a Debian package's files
    are listed by dpkg). Files of an earlier run that the wheel no longer has go."""
    wanted = set()
    for name, data in files.items():
        path = os.path.join(folder, *name.split("/"))
        wanted.add(os.path.normpath(path))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(data)
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.normpath(os.path.join(root, name))
            if path not in wanted:
                os.unlink(path)


def main(argv: List[str]) -> int:
    parser = argparse.ArgumentParser(prog="make-wheel.py", description=__doc__.split("\n")[0])
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--out", required=True, help="folder the wheel is written to")
    parser.add_argument("--tree", help="folder to lay the installed files out in")
    parser.add_argument("source", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                             os.pardir, "python"))
    args = parser.parse_args(argv)
    try:
        name, dist_info, files = wheel_files(os.path.abspath(args.source), args.version)
    except (Refused, OSError, tomllib.TOMLDecodeError) as exc:
        print("make-wheel.py: %s" % exc, file=sys.stderr)
        return 1
    files = ordered(files)
    record_path = dist_info + "/RECORD"
    os.makedirs(args.out, exist_ok=True)
    write_wheel(os.path.join(args.out, name),
                dict(files, **{record_path: record(files, record_path)}))
    if args.tree:
        write_tree(args.tree, files)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
