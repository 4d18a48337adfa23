#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every benchmark of a build briefly, so that none can rot unnoticed. Usage:
# run-benches.sh BUILD_DIR
#
# Every bench/bench_NAME.cpp must have been built as BUILD_DIR/bin/bench_NAME, and each
# must end normally with its closing figure as the last line of its output: a name, a
# colon, a blank and one finite number ("exchange cpu/wire: 0.000242"). A bench that is
# missing, aborts, fails or closes otherwise fails the run. The benchmark library's
# measurements are cut short (BENCHMARK_MIN_TIME); the figures are then rough, but they
# are figures.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$build/bench-work"
mkdir -p "$work"
# The library's copies of the tables' configuration blocks stay in the build tree.
export Q5TABLE_STATE_DIR="$build/bench-state"
export BENCHMARK_MIN_TIME=0.01
unset Q5SIM_STATE
figure='^[^:]+: [-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$'
status=0
for source in "$here"/bench_*.cpp; do
    name="$(basename "$source" .cpp)"
    program="$build/bin/$name"
    log="$work/$name.log"
    if [ ! -x "$program" ]; then
        echo "$name: not built (is the benchmark library installed?)" >&2
        status=1
        continue
    fi
    code=0
    timeout 600 "$program" >"$log" 2>"$work/$name.err" || code=$?
    last="$(tail -n 1 "$log")"
    if [ "$code" -ne 0 ]; then
        echo "$name: FAILED (exit $code)" >&2
        tail -n 20 "$log" "$work/$name.err" >&2
        status=1
    elif ! [[ "$last" =~ $figure ]]; then
        echo "$name: FAILED (no closing figure; its last line: \"$last\")" >&2
        status=1
    else
        echo "$name: $last"
    fi
done
exit "$status"
