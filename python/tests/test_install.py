"""`pip install ./python` works offline with the system's setuptools, and the installed
package finds a library placed beside it."""

import os
import shutil
import subprocess
import sys

import pytest

from conftest import PACKAGE_ROOT


def _pip_available():
    probe = subprocess.run([sys.executable, "-m", "venv", "--help"], capture_output=True)
    return probe.returncode == 0


@pytest.mark.skipif(not _pip_available(), reason="the interpreter has no venv module")
def test_offline_install_into_a_throwaway_venv(tmp_path, lib_dir):
    source = tmp_path / "src"
    # pip builds in the source tree: build a copy, so the checkout stays clean.
    shutil.copytree(
        PACKAGE_ROOT, source, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__")
    )
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = str(venv / "bin" / "python")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PIP_", "PYTHON"))}
    install = subprocess.run(
        [
            python,
            "-m",
            "pip",
            "--isolated",
            "install",
            "--no-index",
            "--no-build-isolation",
            str(source),
        ],
        env=env,
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert install.returncode == 0, install.stdout + install.stderr

    where = subprocess.run(
        [python, "-c", "import os, q5table; print(os.path.dirname(q5table.__file__))"],
        env=env,
        cwd=str(tmp_path),
        capture_output=True,
        text=True,
        check=True,
    ).stdout.strip()
    assert where.startswith(str(venv)), where
    assert os.path.exists(os.path.join(where, "py.typed"))

    for name in ("libq5table_sim.so", "libq5sim.so", "libostrel.so"):
        shutil.copy(os.path.join(lib_dir, name), os.path.join(where, name))
    info = subprocess.run(
        [python, "-m", "q5table", "info"],
        env=env,
        cwd=str(tmp_path),
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert info.returncode == 0, info.stderr
    assert os.path.join(where, "libq5table_sim.so") in info.stdout
    assert "Version 1.1.0  Build 92" in info.stdout
