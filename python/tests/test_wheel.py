# SPDX-License-Identifier: MIT
"""The wheel the build makes (tools/make-wheel.py): what it holds, that the same sources
give the same bytes with every interpreter, and that its version can only be the project's."""

import base64
import hashlib
import os
import shutil
import subprocess
import sys
import time
import zipfile

import pytest

from conftest import PACKAGE_ROOT, SOURCE_ROOT, build_setting, interpreters

MAKE_WHEEL = os.path.join(SOURCE_ROOT, "tools", "make-wheel.py")


def _package_files():
    names = sorted(os.listdir(os.path.join(PACKAGE_ROOT, "q5table")))
    return ["q5table/" + n for n in names if n.endswith(".py") or n == "py.typed"]


def _make(python, source, out, *extra):
    return subprocess.run(
        [python, MAKE_WHEEL, "--out", str(out)] + list(extra) + [str(source)],
        capture_output=True,
        text=True,
        timeout=120,
    )


def _source_copy(folder, touch_time=None):
    """The package's sources copied (LICENSE's link followed), with other dates: no date of
    a file may reach the wheel."""
    shutil.copytree(PACKAGE_ROOT, folder, ignore=shutil.ignore_patterns("tests", "__pycache__"))
    if touch_time is not None:
        for root, _, names in os.walk(folder):
            for name in names:
                os.utime(os.path.join(root, name), (touch_time, touch_time))
    return folder


def test_the_build_made_the_wheel_of_the_project_with_its_record():
    wheel = build_setting("Q5T_WHEEL")
    version = build_setting("Q5T_VERSION")
    assert os.path.basename(wheel) == "q5table-%s-py3-none-any.whl" % version
    dist_info = "q5table-%s.dist-info/" % version
    with zipfile.ZipFile(wheel) as archive:
        entries = archive.infolist()
        names = [e.filename for e in entries]
        assert names == _package_files() + [
            dist_info + n for n in ("METADATA", "WHEEL", "licenses/LICENSE", "RECORD")
        ]
        for entry in entries:
            assert entry.date_time == (1980, 1, 1, 0, 0, 0), entry.filename
            assert entry.external_attr >> 16 == 0o100644, entry.filename
        record = archive.read(dist_info + "RECORD").decode("utf-8").splitlines()
        assert record[-1] == dist_info + "RECORD,,"
        for line, name in zip(record[:-1], names[:-1]):
            data = archive.read(name)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            assert line == "%s,sha256=%s,%d" % (name, digest.decode(), len(data))
        assert len(record) == len(names)
        for name in _package_files():
            with open(os.path.join(PACKAGE_ROOT, name), "rb") as source:
                assert archive.read(name) == source.read(), name
        with open(os.path.join(SOURCE_ROOT, "LICENSE"), "rb") as licence:
            assert archive.read(dist_info + "licenses/LICENSE") == licence.read()
        metadata = archive.read(dist_info + "METADATA").decode("utf-8")
        wheel_file = archive.read(dist_info + "WHEEL").decode("ascii")
    head = metadata.split("\n\n", 1)[0].splitlines()
    for line in ("Metadata-Version: 2.4", "Name: q5table", "Version: " + version,
                 "License-Expression: MIT", "License-File: LICENSE", "Requires-Python: >=3.8",
                 "Provides-Extra: numpy", 'Requires-Dist: numpy; extra == "numpy"',
                 "Description-Content-Type: text/markdown"):
        assert line in head, metadata[:800]
    # The long description is the package's README.
    with open(os.path.join(PACKAGE_ROOT, "README.md"), encoding="utf-8") as readme:
        assert metadata.split("\n\n", 1)[1] == readme.read()
    assert "Root-Is-Purelib: true\n" in wheel_file and "Tag: py3-none-any\n" in wheel_file


@pytest.mark.parametrize("version, python, executable", interpreters())
def test_the_same_sources_give_the_same_bytes(tmp_path, version, python, executable):
    if tuple(int(p) for p in version.split(".")) < (3, 11):
        pytest.skip("the wheel is made with Python 3.11 or later (tomllib)")
    wheel = build_setting("Q5T_WHEEL")
    source = _source_copy(tmp_path / "python", touch_time=time.time() - 86400 * 400)
    for run in ("first", "second"):
        made = _make(python, source, tmp_path / run, "--version", build_setting("Q5T_VERSION"),
                     "--tree", str(tmp_path / run / "tree"))
        assert made.returncode == 0, made.stderr
    built = [str(tmp_path / run / os.path.basename(wheel)) for run in ("first", "second")]
    with open(wheel, "rb") as expected:
        data = expected.read()
    for path in built:
        with open(path, "rb") as made_wheel:
            assert made_wheel.read() == data, path
    # The installed layout (the Debian package's files) is the wheel's, RECORD aside.
    tree = tmp_path / "first" / "tree"
    laid_out = sorted(
        os.path.relpath(os.path.join(root, n), str(tree)).replace(os.sep, "/")
        for root, _, names in os.walk(str(tree)) for n in names
    )
    with zipfile.ZipFile(wheel) as archive:
        names = [n for n in archive.namelist() if not n.endswith("/RECORD")]
        assert laid_out == sorted(names)
        for name in names:
            assert (tree / name).read_bytes() == archive.read(name), name


@pytest.mark.parametrize(
    "change, version, message",
    [
        (None, "1.1.7", "q5table/__init__.py says __version__ = %r, the project's version "
                        "(project() in CMakeLists.txt) is '1.1.7': make them agree"),
        ("static", None, "pyproject.toml must take the version from the package"),
        ("unknown", None, "pyproject.toml's [project] has keys this script does not write: "
                          "entry-points"),
    ],
)
def test_a_version_other_than_the_projects_makes_no_wheel(tmp_path, change, version, message):
    project_version = build_setting("Q5T_VERSION")
    source = _source_copy(tmp_path / "python")
    pyproject = source / "pyproject.toml"
    text = pyproject.read_text()
    if change == "static":
        text = text.replace('dynamic = ["version"]', 'version = "%s"' % project_version)
    elif change == "unknown":
        text = text.replace("[project.optional-dependencies]",
                            '[project.entry-points.x]\ny = "z"\n\n[project.optional-dependencies]')
    pyproject.write_text(text)
    made = _make(sys.executable, source, tmp_path / "out",
                 "--version", version or project_version)
    assert made.returncode == 1
    expected = message % project_version if "%r" in message else message
    assert "make-wheel.py: " + expected in made.stderr, made.stderr
    assert not (tmp_path / "out").exists() or not os.listdir(str(tmp_path / "out"))
