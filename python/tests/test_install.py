# SPDX-License-Identifier: MIT
"""Installing the package: `pip install ./python` in fresh virtual environments of the
Python 3 interpreters this machine has, offline from a folder of wheels of the build
requirements, and Debian's offline line; the installed package finds the library installed
into the same prefix."""

import glob
import os
import shutil
import subprocess
import sys

import pytest

from conftest import PACKAGE_ROOT

# Debian's wheels of setuptools and wheel (python3-setuptools-whl, python3-wheel-whl) are
# patched for Debian's interpreter; for the others Q5T_WHEELS names a folder with the
# wheels of setuptools and wheel from the package index.
DEBIAN_WHEELS = "/usr/share/python-wheels"

FIND_AND_REPORT = """
import os, q5table
from q5table import _library
print("PACKAGE", os.path.dirname(q5table.__file__))
print("LIBRARY", _library.load().path)
try:
    q5table.Table().close()
    print("OPENS yes")
except q5table.LibraryError as exc:
    print("OPENS", exc.code)
"""


def _interpreters():
    """Each Python 3 interpreter found: the running one, python3 and python3.N on the PATH,
    and those listed in Q5T_PYTHONS (paths separated by the path separator), each once."""
    names = [sys.executable, "python3"] + ["python3.%d" % minor for minor in range(8, 20)]
    names += [p for p in os.environ.get("Q5T_PYTHONS", "").split(os.pathsep) if p]
    found = {}
    for name in names:
        path = shutil.which(name)
        if not path:
            continue
        probe = subprocess.run(
            [path, "-c", "import sys, venv; print('%d.%d' % sys.version_info[:2], sys.executable)"],
            capture_output=True,
            text=True,
        )
        if probe.returncode != 0:
            continue
        version, executable = probe.stdout.split(None, 1)
        real = os.path.realpath(executable.strip())
        found.setdefault(real, (version, path, real))
    return sorted(found.values(), key=lambda item: tuple(int(p) for p in item[0].split(".")))


def _clean_env():
    return {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON", "Q5TABLE"))}


def _run(argv, **kwargs):
    result = subprocess.run(
        argv, env=_clean_env(), capture_output=True, text=True, timeout=600, **kwargs
    )
    assert result.returncode == 0, " ".join(argv) + "\n" + result.stdout + result.stderr
    return result.stdout


def _source_copy(tmp_path):
    # pip builds in the source tree: build a copy, so the checkout stays clean.
    source = tmp_path / "src"
    shutil.copytree(
        PACKAGE_ROOT, source, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__")
    )
    return str(source)


def _install_library(prefix):
    build = os.environ.get("Q5T_BUILD_DIR")
    if not build:
        pytest.skip("Q5T_BUILD_DIR is not set: run through CTest")
    _run(["cmake", "--install", build, "--prefix", str(prefix)])


def _report(python, cwd):
    out = _run([python, "-c", FIND_AND_REPORT], cwd=str(cwd))
    return dict(line.split(" ", 1) for line in out.splitlines())


def _installed(prefix, pattern):
    """The one file of that name the installation put below <prefix>/lib* (a venv's lib64
    is a link to lib)."""
    matches = glob.glob(os.path.join(str(prefix), "lib*", "**", pattern), recursive=True)
    files = sorted(set(os.path.realpath(m) for m in matches))
    assert len(files) == 1, matches
    return files[0]


def _wheels_for(executable):
    """The folder of build-requirement wheels an isolated build of this interpreter can use
    offline; None when there is none."""
    if executable.startswith("/usr/bin/") and glob.glob(os.path.join(DEBIAN_WHEELS, "wheel-*")):
        return DEBIAN_WHEELS
    return os.environ.get("Q5T_WHEELS") or None


@pytest.mark.parametrize("version, python, executable", _interpreters())
def test_pip_install_in_a_fresh_venv_finds_the_installed_library(
    tmp_path, version, python, executable
):
    if tuple(int(p) for p in version.split(".")) < (3, 9):
        pytest.skip("Python %s is older than the package is tried with" % version)
    wheels = _wheels_for(executable)
    if wheels is None:
        pytest.skip("no wheels of setuptools and wheel for %s (set Q5T_WHEELS)" % executable)
    venv = tmp_path / "venv"
    _run([python, "-m", "venv", str(venv)])
    venv_python = str(venv / "bin" / "python")
    # An isolated build from the declared requirements, from the folder of wheels only.
    _run(
        [venv_python, "-m", "pip", "--isolated", "install", "--no-index", "--find-links", wheels,
         _source_copy(tmp_path)]
    )
    # The library goes into the same prefix: the package finds it where the install put it.
    _install_library(venv)
    found = _report(venv_python, tmp_path)
    assert found["PACKAGE"].startswith(str(venv))
    assert os.path.realpath(found["LIBRARY"]) == _installed(venv, "libq5table.so.1")
    # Installed alone, the product finds no instrument SDK, and says so when opened.
    assert found["OPENS"] == "104"


def test_debian_offline_line_and_the_simulated_build_of_the_prefix(tmp_path):
    venv = tmp_path / "venv"
    _run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)])
    python = str(venv / "bin" / "python")
    _run(
        [python, "-m", "pip", "--isolated", "install", "--no-index", "--no-build-isolation",
         _source_copy(tmp_path)]
    )
    where = _run([python, "-c", "import os, q5table; print(os.path.dirname(q5table.__file__))"],
                 cwd=str(tmp_path)).strip()
    assert where.startswith(str(venv)), where
    assert os.path.exists(os.path.join(where, "py.typed"))
    _install_library(venv)
    # Without the product library, the prefix's simulated-table build is the one found, and
    # it drives its simulated table.
    for product in set(os.path.realpath(p) for p in glob.glob(os.path.join(
            str(venv), "lib*", "libq5table.so*"))):
        os.remove(product)
    found = _report(python, tmp_path)
    assert os.path.realpath(found["LIBRARY"]) == _installed(venv, "libq5table_sim.so.1")
    assert found["OPENS"] == "yes"
    info = _run([python, "-m", "q5table", "info"], cwd=str(tmp_path))
    assert "library                    %s\n" % found["LIBRARY"] in info
    assert "connected                  yes\n" in info
