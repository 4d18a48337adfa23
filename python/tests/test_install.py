# SPDX-License-Identifier: MIT
"""Installing the package: the build's wheel, `pip install --no-index` in a fresh virtual
environment of each Python 3 interpreter this machine has, offline; the installed package
finds the library installed into the same prefix and runs the README's example on the
simulated table."""

import glob
import os
import subprocess

import pytest

from conftest import build_setting, interpreters, readme_python_blocks

FIND_AND_REPORT = """
import importlib.metadata, os, q5table
from q5table import _library
print("PACKAGE", os.path.dirname(q5table.__file__))
print("VERSION", q5table.__version__, importlib.metadata.version("q5table"))
print("LICENSE", importlib.metadata.metadata("q5table")["License-Expression"])
print("LIBRARY", _library.load().path)
print("CHART", q5table.chart.library().path)
try:
    q5table.Table().close()
    print("OPENS yes")
except q5table.LibraryError as exc:
    print("OPENS", exc.code)
"""


def _clean_env(extra=None):
    """The environment of a user's shell: nothing of pip's, Python's or q5table's set, the
    library's state folder in the test's own."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON", "Q5TABLE"))}
    env["Q5TABLE_STATE_DIR"] = os.environ["Q5TABLE_STATE_DIR"]
    env.update(extra or {})
    return env


def _run(argv, env=None, **kwargs):
    result = subprocess.run(
        argv, env=_clean_env(env), capture_output=True, text=True, timeout=600, **kwargs
    )
    assert result.returncode == 0, " ".join(argv) + "\n" + result.stdout + result.stderr
    return result.stdout


def _installed(prefix, pattern):
    """The one file of that name the installation put below <prefix>/lib* (a venv's lib64
    is a link to lib)."""
    matches = glob.glob(os.path.join(str(prefix), "lib*", "**", pattern), recursive=True)
    files = sorted(set(os.path.realpath(m) for m in matches))
    assert len(files) == 1, matches
    return files[0]


@pytest.mark.parametrize("version, python, executable", interpreters())
def test_the_wheel_installs_offline_and_runs_the_readme_example(
    tmp_path, version, python, executable
):
    if tuple(int(p) for p in version.split(".")) < (3, 8):
        pytest.skip("Python %s is older than the package needs" % version)
    wheel = build_setting("Q5T_WHEEL")
    project_version = build_setting("Q5T_VERSION")
    venv = tmp_path / "venv"
    _run([python, "-m", "venv", str(venv)])
    venv_python = str(venv / "bin" / "python")
    _run([venv_python, "-m", "pip", "--isolated", "install", "--no-index", wheel])
    # The library goes into the same prefix: the package finds it where the install put it.
    _run(["cmake", "--install", build_setting("Q5T_BUILD_DIR"), "--prefix", str(venv)])
    out = _run([venv_python, "-c", FIND_AND_REPORT], cwd=str(tmp_path))
    found = dict(line.split(" ", 1) for line in out.splitlines())
    assert found["PACKAGE"].startswith(str(venv)), found
    assert found["VERSION"] == "%s %s" % (project_version, project_version)
    assert found["LICENSE"] == "MIT"
    assert os.path.realpath(found["LIBRARY"]) == _installed(venv, "libq5table.so.1")
    # The chart library by the same rules, from the same prefix.
    assert os.path.realpath(found["CHART"]) == _installed(venv, "libq5chart.so.1")
    # Installed alone, the product finds no instrument SDK, and says so when opened.
    assert found["OPENS"] == "104"

    # The README's first example, on the simulated-table build of the same prefix.
    simulated = _installed(venv, "libq5table_sim.so.1")
    out = _run([venv_python, "-c", readme_python_blocks()[0]], cwd=str(tmp_path),
               env={"Q5TABLE_LIBRARY": simulated})
    lines = out.splitlines()
    # Two lines a sample; the chart's first row holds 8 patches, no two alike.
    assert len(lines) == 16, out
    assert len(set(lines[0::2])) == 8, out
