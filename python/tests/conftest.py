# SPDX-License-Identifier: MIT
"""Fixtures: the simulated-table build named by Q5T_LIB_DIR (CTest sets it to the build
tree's library folder), a fresh simulated world and library state for every test."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap

import pytest

from q5table import Table
from q5table.simulator import Simulator

PACKAGE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_ROOT = os.path.dirname(PACKAGE_ROOT)


def _lib_dir():
    path = os.environ.get("Q5T_LIB_DIR")
    if not path:
        pytest.skip("Q5T_LIB_DIR is not set: run through CTest, or point it at build/lib")
    return path


@pytest.fixture(autouse=True)
def state_folder(tmp_path, monkeypatch):
    """The library keeps copies of the table's configuration block in a state folder: every
    test gets its own, never the user's."""
    folder = tmp_path / "state"
    monkeypatch.setenv("Q5TABLE_STATE_DIR", str(folder))
    return folder


@pytest.fixture(scope="session")
def lib_dir():
    path = _lib_dir()
    for name in ("libq5table_sim.so", "libq5sim.so", "libostrel.so"):
        assert os.path.exists(os.path.join(path, name)), "%s missing from %s" % (name, path)
    return path


@pytest.fixture(scope="session")
def sim_library(lib_dir):
    return os.path.join(lib_dir, "libq5table_sim.so")


@pytest.fixture(scope="session")
def world(sim_library):
    return Simulator(sim_library)


@pytest.fixture
def table(sim_library, world):
    """An open Table on the default simulated world; closed (library reset) afterwards."""
    world.reset()
    t = Table(sim_library)
    yield t
    t.close()
    world.reset()


@pytest.fixture(scope="session")
def chart_library(lib_dir):
    """The build's chart library, the one this process's q5table.chart uses."""
    from q5table import chart

    return chart.library(os.path.join(lib_dir, "libq5chart.so.1"))


def write_target(path, count):
    """A target file of `count` RGB patches around the hue circle and down a grey ramp, as a
    target generator writes one."""
    lines = ["CTI1", "", 'COLOR_REP "RGB"', "", "NUMBER_OF_FIELDS 4", "BEGIN_DATA_FORMAT",
             "SAMPLE_ID RGB_R RGB_G RGB_B", "END_DATA_FORMAT", "",
             "NUMBER_OF_SETS %d" % count, "BEGIN_DATA"]
    for i in range(count):
        band, level = i % 6, 100.0 * (i // 6 + 1) / (count // 6 + 1)
        red = level if band in (0, 1, 5) else 0.0
        green = level if 1 <= band <= 3 else 0.0
        blue = level if band >= 3 else 0.0
        lines.append("%d %.2f %.2f %.2f" % (i + 1, red, green, blue))
    lines.append("END_DATA")
    with open(str(path), "w") as file:
        file.write("\n".join(lines) + "\n")
    return str(path)


def run_python(code, env=None, cwd=None):
    """Runs `code` in a fresh interpreter (the library's state is process-wide, and a failed
    load must not meet libraries an earlier test loaded); returns the completed process."""
    full_env = dict(os.environ)
    full_env["PYTHONPATH"] = PACKAGE_ROOT
    full_env.pop("Q5TABLE_LIBRARY", None)
    full_env.update(env or {})
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        env=full_env,
        cwd=cwd or tempfile.gettempdir(),
        capture_output=True,
        text=True,
        timeout=120,
    )


def readme_python_blocks():
    """The ```python blocks of the package's README, in order."""
    with open(os.path.join(PACKAGE_ROOT, "README.md"), encoding="utf-8") as readme:
        return re.findall(r"```python\n(.*?)```", readme.read(), re.S)


def interpreters():
    """Each Python 3 interpreter found, as (version, name, executable): the running one,
    python3 and python3.N on the PATH, and those listed in Q5T_PYTHONS (paths separated by
    the path separator), each once, oldest first."""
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


def build_setting(name):
    """A value CTest passes from the build (Q5T_WHEEL, Q5T_VERSION, ...); without it the
    test is skipped."""
    value = os.environ.get(name)
    if not value:
        pytest.skip("%s is not set: run through CTest" % name)
    return value
