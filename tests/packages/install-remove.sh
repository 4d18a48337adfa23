#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# install-remove.sh SOURCE FOLDER: builds the Debian packages (make package) into FOLDER,
# checks the run paths of what they hold, installs them with apt-get as a user would, so
# that their dependencies resolve, runs the installed q5t and the installed Python package
# with Debian's interpreter on the installed simulated table, builds the example host
# against the installed development files through pkg-config and through CMake, reads a
# chart through the installed chart library from a host built both ways, removes the
# packages and checks that nothing of theirs is left.
#
# It changes the machine: it runs only as root, and only where CI=true or
# Q5T_INSTALL_PACKAGES=1 says the machine may be changed; otherwise it exits 77 (skipped).
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 SOURCE FOLDER" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
folder=$2
packages=(libq5table1 libq5chart1 libq5table-dev q5table-tools q5table-sim python3-q5table)

if [ "$(id -u)" -ne 0 ] || { [ "${CI:-}" != true ] && [ "${Q5T_INSTALL_PACKAGES:-}" != 1 ]; }; then
    echo "skipped: installs packages into /usr; run as root with Q5T_INSTALL_PACKAGES=1"
    exit 77
fi
installed() {
    dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null | grep -qvx not-installed
}
for package in "${packages[@]}"; do
    if installed "$package"; then
        echo "FAIL: $package is installed on this machine already; the test leaves it alone" >&2
        exit 1
    fi
done

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Runs a command, showing it; on failure its output and the test's end.
run() {
    echo "+ $*"
    "$@" > "$work/output" 2>&1 || { cat "$work/output" >&2; fail "$* exited with $?"; }
}
apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=900 "$@"
}

rm -rf "$folder"
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
work="$folder/work"
mkdir -p "$work"
# q5t keeps the tables' state under the user's state folder: not the machine's.
export HOME="$work/home" XDG_STATE_HOME="$work/state"

echo "== make package"
make -C "$source_dir" package BUILD_PKG="$folder/build" JOBS="${JOBS:-4}" > "$folder/package.log" 2>&1 ||
    { tail -n 40 "$folder/package.log" >&2; fail "make package failed: $folder/package.log"; }
debs=()
for package in "${packages[@]}"; do
    deb=$(ls "$folder"/build/packages/"${package}"_*.deb 2>/dev/null || true)
    [ -n "$deb" ] || fail "make package made no $package"
    debs+=("$deb")
done
# No library or program of the packages may look for libraries in the current folder.
for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$work/unpacked"
done
run "$source_dir/tools/check-run-paths.sh" "$work/unpacked"

# Whatever happens from here on, the machine gets its /usr back.
cleanup() {
    for package in "${packages[@]}"; do
        if installed "$package"; then
            apt purge "${packages[@]}" > /dev/null 2>&1 || true
            break
        fi
    done
}
trap cleanup EXIT

echo "== apt-get install"
run apt install "${debs[@]}"
for package in "${packages[@]}"; do
    installed "$package" || fail "$package is not installed"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
simdir=/usr/lib/$multiarch/q5table/sim

echo "== the installed q5t on the installed simulated table"
[ "$(command -v q5t)" = /usr/bin/q5t ] || fail "q5t is not /usr/bin/q5t but '$(command -v q5t)'"
run q5t info
grep -q "$simdir/libq5table_sim.so.1" "$work/output" || { cat "$work/output"; fail "q5t info loaded another library"; }
grep -Eq '^table: +connected$' "$work/output" || { cat "$work/output"; fail "q5t info: no table"; }
(cd "$work" && run q5t demo --out demo)
grep -q '^every patch matches' "$work/output" || { cat "$work/output"; fail "q5t demo"; }
for file in demo/chart.cgats demo/chart.png; do
    [ -s "$work/$file" ] || fail "q5t demo wrote no $file"
done
[ "$(head -c 8 "$work/demo/chart.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "demo/chart.png is no PNG"
grep -q '^END_DATA' "$work/demo/chart.cgats" || fail "demo/chart.cgats is no CGATS file"
zcat /usr/share/man/man1/q5t.1.gz | grep -q '^\.TH Q5T' || fail "q5t's man page"

echo "== the installed Python package with Debian's interpreter"
# As a user starts it: nothing of the source tree on its path, no library named.
cat > "$work/where.py" <<'PY'
import os, q5table
from q5table import _library
print("package", os.path.dirname(q5table.__file__), q5table.__version__)
print("library", _library.load().path)
print("chart", q5table.chart.library().path)
PY
(cd "$work" && run env -u PYTHONPATH -u Q5TABLE_LIBRARY -u Q5CHART_LIBRARY /usr/bin/python3 where.py)
version=$(dpkg-query -W -f='${Version}' python3-q5table)
grep -qx "package /usr/lib/python3/dist-packages/q5table ${version%-*}" "$work/output" ||
    { cat "$work/output"; fail "python3 imports another q5table package"; }
grep -qx "library /usr/lib/$multiarch/libq5table.so.1" "$work/output" ||
    { cat "$work/output"; fail "the Python package did not find libq5table1's library"; }
grep -qx "chart /usr/lib/$multiarch/libq5chart.so.1" "$work/output" ||
    { cat "$work/output"; fail "the Python package did not find libq5chart1's library"; }
# The simulated table through the simulated build of q5table-sim: the chart read and compared.
(cd "$work" && run env -u PYTHONPATH Q5TABLE_LIBRARY="$simdir/libq5table_sim.so.1" \
    /usr/bin/python3 -m q5table demo)
grep -q "^library      $simdir/libq5table_sim.so.1\$" "$work/output" ||
    { cat "$work/output"; fail "python3 -m q5table demo loaded another library"; }
grep -Eq '^read [0-9]+ patches in [0-9]+ rows; .*: all match$' "$work/output" ||
    { cat "$work/output"; fail "python3 -m q5table demo"; }

echo "== the example host against the installed development files"
# The simulated chart's first row, from the simulator's installed C API.
cat > "$work/row.c" <<'C'
#include <q5sim.h>
#include <stdio.h>
int main(void) {
    double x1, y1, x2, y2;
    if (q5sim_chart_row_scan_line(0, 0, &x1, &y1, &x2, &y2) != 0) return 1;
    printf("%.3f %.3f %.3f %.3f %d\n", x1, y1, x2, y2, q5sim_chart_columns(0));
    return 0;
}
C
example=$source_dir/examples/measure_row.c
run cc "$work/row.c" -o "$work/row" $(pkg-config --cflags --libs q5table-sim)
read -r x1 y1 x2 y2 columns < <("$work/row")
run cc "$example" -o "$work/measure_row" $(pkg-config --cflags --libs q5table)
run cc "$example" -o "$work/measure_row_sim" $(pkg-config --cflags --libs q5table-sim)
run "$work/measure_row_sim" "$x1" "$y1" "$x2" "$y2"
grep -qx "patches: $columns" "$work/output" || { cat "$work/output"; fail "measure_row (pkg-config)"; }
# The product's build runs too: without a table it says so.
if "$work/measure_row" "$x1" "$y1" "$x2" "$y2" > "$work/output" 2>&1; then
    fail "measure_row found a table"
fi
grep -q "no table connected" "$work/output" || { cat "$work/output"; fail "measure_row (USB)"; }
run cmake -S "$source_dir/examples" -B "$work/cmake-usb"
run cmake --build "$work/cmake-usb"
run cmake -S "$source_dir/examples" -B "$work/cmake-sim" -DQ5T_EXAMPLE_SIMULATED=ON
run cmake --build "$work/cmake-sim"
run "$work/cmake-sim/measure_row" "$x1" "$y1" "$x2" "$y2"
grep -qx "patches: $columns" "$work/output" || { cat "$work/output"; fail "measure_row (CMake)"; }

echo "== a chart host against the installed chart library"
# A layout of the demo's target, taught from its points and read on the installed simulated
# table through libq5chart, which loads the installed driver by path.
cat > "$work/chart.c" <<'C'
#include <q5chart.h>
#include <stdio.h>
#include <string.h>
int main(int argc, char** argv) {
    Q5ChartContext* context = q5chart_context_new();
    Q5ChartLayout* layout;
    Q5ChartDriver* driver;
    if (argc != 3) return 2;
    layout = q5chart_layout_make(context, argv[1], NULL);
    driver = q5chart_driver_load(context, argv[2]);
    if (layout == NULL || driver == NULL) {
        fprintf(stderr, "%s\n", q5chart_error_text(context));
        return 1;
    }
    printf("q5chart %s: %d strips\n", q5chart_version(), q5chart_layout_strips(layout));
    q5chart_driver_free(driver);
    q5chart_layout_free(layout);
    q5chart_context_free(context);
    return 0;
}
C
printf 'CTI1\nCOLOR_REP "RGB"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n1 100 0 0\n2 0 100 0\n3 0 0 100\nEND_DATA\n' > "$work/target.ti1"
run cc "$work/chart.c" -o "$work/chart" $(pkg-config --cflags --libs q5chart)
run "$work/chart" "$work/target.ti1" "$simdir/libq5table_sim.so.1"
grep -q '^q5chart [0-9.]*: 1 strips$' "$work/output" || { cat "$work/output"; fail "chart host (pkg-config)"; }
mkdir -p "$work/chart-cmake"
cat > "$work/chart-cmake/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(chart_host LANGUAGES C)
find_package(q5table 1 REQUIRED)
add_executable(chart ../chart.c)
target_link_libraries(chart PRIVATE q5table::q5chart)
CMAKE
run cmake -S "$work/chart-cmake" -B "$work/chart-cmake/build"
run cmake --build "$work/chart-cmake/build"
run "$work/chart-cmake/build/chart" "$work/target.ti1" "$simdir/libq5table_sim.so.1"
grep -q ': 1 strips$' "$work/output" || { cat "$work/output"; fail "chart host (CMake)"; }

echo "== apt-get purge"
for package in "${packages[@]}"; do
    dpkg-query -L "$package"
done | sort -u > "$work/files"
run apt purge "${packages[@]}"
trap - EXIT
for package in "${packages[@]}"; do
    ! installed "$package" || fail "$package is still installed"
done
# What is left of the packages' files: only folders that other packages own as well.
left=()
while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" > /dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done < "$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after removal: ${left[*]}"
echo "packages built, installed, used and removed: $(wc -l < "$work/files") paths, none left"
