# SPDX-License-Identifier: MIT
"""Finding and loading the library: each way of naming it, and each way of failing."""

import os
import shutil
import sys

import pytest

from conftest import run_python

OPEN_AND_REPORT = """
    import q5table
    try:
        with q5table.Table({arg}) as table:
            print("LOADED", table.library_path)
            print("VERSION", repr(table.option("Q5TVersion")))
    except q5table.LibraryLoadError as exc:
        print("LOADERROR")
        print(exc)
        print("TRIED", len(exc.tried))
    except q5table.Q5Error as exc:
        print("Q5ERROR", type(exc).__name__, exc.code, exc.function)
        print("LAST", exc.last_error)
"""


def _run(arg="", env=None, cwd=None):
    result = run_python(OPEN_AND_REPORT.format(arg=arg), env=env, cwd=cwd)
    assert result.returncode == 0, result.stderr
    return result.stdout


def _copy_build(lib_dir, folder, names=("libq5table_sim.so.1", "libq5sim.so", "libostrel.so")):
    # Copies, not links: the library finds its neighbours by the folder it was loaded from.
    os.makedirs(folder, exist_ok=True)
    for name in names:
        shutil.copy(os.path.join(lib_dir, name), os.path.join(folder, name))


VERSION_LINE = "VERSION 'Version 1.1.0  Build 92  '"


def test_explicit_path_and_environment_variable_load_the_build(lib_dir, sim_library):
    out = _run(arg=repr(sim_library))
    assert "LOADED " + sim_library in out and VERSION_LINE in out

    out = _run(env={"Q5TABLE_LIBRARY": sim_library})
    assert "LOADED " + sim_library in out and VERSION_LINE in out


def test_an_explicit_path_wins_over_the_environment_variable(sim_library, tmp_path):
    out = _run(arg=repr(sim_library), env={"Q5TABLE_LIBRARY": str(tmp_path / "nothing.so")})
    assert "LOADED " + sim_library in out


def test_library_beside_the_package_is_found(lib_dir, tmp_path):
    package = tmp_path / "site" / "q5table"
    shutil.copytree(os.path.join(os.path.dirname(os.path.dirname(__file__)), "q5table"), package)
    _copy_build(lib_dir, str(package))
    out = _run(env={"PYTHONPATH": str(tmp_path / "site")})
    assert "LOADED " + str(package / "libq5table_sim.so.1") in out and VERSION_LINE in out


def test_nothing_found_lists_every_path_tried(tmp_path):
    package = tmp_path / "site" / "q5table"
    shutil.copytree(os.path.join(os.path.dirname(os.path.dirname(__file__)), "q5table"), package)
    out = _run(env={"PYTHONPATH": str(tmp_path / "site")})
    assert "LOADERROR" in out and "beside the package" in out and "Q5TABLE_LIBRARY" in out
    assert "the system's library search for q5table: not found" in out
    for folder in (package, package.parent):
        for name in ("libq5table.so.1", "libq5table.so", "libq5table_sim.so.1"):
            assert "%s: no such file" % (folder / name) in out
    # Not installed, the package has no installation prefix to look in.
    assert "TRIED 9" in out


def test_the_system_search_finds_a_library_by_name(lib_dir, tmp_path):
    # What ctypes.util.find_library gives for a library in the system's search path: its
    # run-time name, which the loader resolves; the package reports the file loaded.
    code = """
    import ctypes.util
    ctypes.util.find_library = lambda name: "libq5table_sim.so.1"
    """ + OPEN_AND_REPORT.format(arg="")
    package = tmp_path / "site" / "q5table"
    shutil.copytree(os.path.join(os.path.dirname(os.path.dirname(__file__)), "q5table"), package)
    result = run_python(
        code, env={"PYTHONPATH": str(tmp_path / "site"), "LD_LIBRARY_PATH": lib_dir}
    )
    assert result.returncode == 0, result.stderr
    assert "LOADED " + os.path.join(lib_dir, "libq5table_sim.so.1") in result.stdout
    assert VERSION_LINE in result.stdout


def test_an_installation_prefix_is_searched_before_the_package_folder(lib_dir, tmp_path):
    # The package installed under <prefix>/lib/pythonX.Y/site-packages, the simulated build
    # in <prefix>/lib/q5table/sim as cmake --install puts it, a decoy beside the package.
    prefix = tmp_path / "prefix"
    site = prefix / "lib" / ("python%d.%d" % sys.version_info[:2]) / "site-packages"
    shutil.copytree(os.path.join(os.path.dirname(os.path.dirname(__file__)), "q5table"),
                    site / "q5table")
    _copy_build(lib_dir, str(prefix / "lib" / "q5table" / "sim"),
                names=("libq5table_sim.so.1", "libq5sim.so", "libostrel.so"))
    (site / "q5table" / "libq5table_sim.so.1").write_bytes(b"not this one\n" * 64)
    out = _run(env={"PYTHONPATH": str(site)})
    assert "LOADED " + str(prefix / "lib" / "q5table" / "sim" / "libq5table_sim.so.1") in out
    assert VERSION_LINE in out


@pytest.mark.parametrize(
    "content, reason",
    [
        (None, "no such file"),
        (b"this is no library\n" * 64, "invalid ELF header"),
    ],
)
def test_a_bad_explicit_path_is_reported_with_its_reason(tmp_path, content, reason):
    path = tmp_path / "libq5table.so"
    if content is not None:
        path.write_bytes(content)
    for how in ({"arg": repr(str(path))}, {"env": {"Q5TABLE_LIBRARY": str(path)}}):
        out = _run(**how)
        assert "LOADERROR" in out and "TRIED 1" in out
        assert "%s: " % path in out and reason in out


def test_a_library_without_the_exports_is_refused(lib_dir):
    out = _run(arg=repr(os.path.join(lib_dir, "libq5sim.so")))
    assert "LOADERROR" in out and "not a q5table library: lacks Q5_Private" in out


@pytest.mark.parametrize("instrument_sdk", [None, "libostrel_without_private.so"])
def test_a_build_without_a_usable_instrument_sdk_fails_to_open_with_code_104(
    lib_dir, tmp_path, instrument_sdk
):
    _copy_build(lib_dir, str(tmp_path), names=("libq5table_sim.so", "libq5sim.so"))
    if instrument_sdk is not None:
        incomplete = os.path.join(lib_dir, instrument_sdk)
        if not os.path.exists(incomplete):
            pytest.skip("%s is not in this build" % instrument_sdk)
        shutil.copy(incomplete, str(tmp_path / "libostrel.so"))
    out = _run(arg=repr(str(tmp_path / "libq5table_sim.so")))
    # Opening the table says so at once, rather than every option reading as "".
    assert "Q5ERROR LibraryError 104 Q5_RegisterErrorHandler" in out
    assert "refuses every call with code 104: it could not load or use its instrument SDK" in out
    # The library's own reason, and where it looks for the instrument SDK.
    reason = "Can't load library 'libostrel.so': " if instrument_sdk is None else "Invalid q5SDK"
    assert "instrument SDK (" + reason in out
    assert "libostrel.so is looked for along LD_LIBRARY_PATH, beside the q5table library" in out


@pytest.mark.parametrize(
    "how, name, on_search_path, loaded",
    [
        # A bare name is the system's search, never a file of the current folder.
        ("env", "libq5table_sim.so.1", False, None),
        ("arg", "libq5table_sim.so.1", False, None),
        ("env", "libq5table_sim.so.1", True, "search"),
        # With a folder, even "." the path is taken as it is.
        ("env", "./libq5table_sim.so.1", False, "current"),
        ("arg", "./libq5table_sim.so.1", True, "current"),
    ],
)
def test_a_bare_name_goes_to_the_system_search_and_a_path_is_taken_as_it_is(
    lib_dir, tmp_path, how, name, on_search_path, loaded
):
    # A build of the simulated table in the current folder, and another in lib_dir.
    current = tmp_path / "current"
    _copy_build(lib_dir, str(current))
    env = {"LD_LIBRARY_PATH": lib_dir if on_search_path else ""}
    if how == "env":
        out = _run(env=dict(env, Q5TABLE_LIBRARY=name), cwd=str(current))
    else:
        out = _run(arg=repr(name), env=env, cwd=str(current))
    if loaded is None:
        assert "LOADERROR" in out and "TRIED 1" in out, out
        assert "the system's library search for libq5table_sim.so.1: " in out
        assert "names no folder, so the system's library search looks for it; write " \
               "./libq5table_sim.so.1 for a file in the current folder" in out
    elif loaded == "search":
        assert "LOADED " + os.path.join(lib_dir, "libq5table_sim.so.1") in out, out
    else:
        assert "LOADED " + str(current / "libq5table_sim.so.1") in out, out


def test_a_relative_path_in_the_environment_is_taken_from_the_folder_of_the_import(
    lib_dir, tmp_path
):
    _copy_build(lib_dir, str(tmp_path / "start" / "sim"))
    (tmp_path / "elsewhere").mkdir()
    code = """
    import os, q5table
    os.chdir(%r)
    for attempt in ("sim/libq5table_sim.so.1", "sim/libq5table_sim.so.9"):
        os.environ["Q5TABLE_LIBRARY"] = attempt
        try:
            with q5table.Table() as table:
                print("LOADED", table.library_path)
        except q5table.LibraryLoadError as exc:
            print(exc)
    """ % str(tmp_path / "elsewhere")
    result = run_python(code, cwd=str(tmp_path / "start"))
    assert result.returncode == 0, result.stderr
    start = tmp_path / "start"
    assert "LOADED %s\n" % (start / "sim" / "libq5table_sim.so.1") in result.stdout
    # The error names the path it made and where from.
    assert ("  %s: no such file (Q5TABLE_LIBRARY is the relative path sim/libq5table_sim.so.9, "
            "taken from %s, the folder current when the package was imported)"
            % (start / "sim" / "libq5table_sim.so.9", start)) in result.stdout
