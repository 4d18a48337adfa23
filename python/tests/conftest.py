# SPDX-License-Identifier: MIT
"""Fixtures: the simulated-table build named by Q5T_LIB_DIR (CTest sets it to the build
tree's library folder), a fresh simulated world and library state for every test."""

import os
import subprocess
import sys
import tempfile
import textwrap

import pytest

from q5table import Table
from q5table.simulator import Simulator

PACKAGE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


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
