#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The chart workflow of make demo on the simulated table: a target from argyll's targen, laid
# out, printed by the simulated printer and laid turned by a degree, taught, read into a
# measurement file, made into a profile by colprof and checked by profcheck. Left out, saying
# so, where the argyll tools are not installed.
# Usage: tools/demo-chart.sh BUILD_DIR OUT_DIR
set -euo pipefail
q5t="$(cd "$1" && pwd)/bin/q5t"
for tool in targen colprof profcheck; do
    if ! command -v "$tool" >/dev/null; then
        echo "chart workflow left out: argyll's $tool is not installed (tools/packages.txt)"
        exit 0
    fi
done
dir="$2/chart-workflow"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
# The simulated table keeps its state from one q5t to the next, as a real one does.
export Q5SIM_STATE="$PWD/table"
step() {
    echo "\$ $*"
    "$@"
}
echo "chart workflow in $dir:"
step targen -v0 -d2 -f200 target
step "$q5t" layout target.ti1 --out chart
step "$q5t" --sim-chart chart.cgats --sim-placement 40,30,1 --sim-noise 0.03 \
    teach --layout chart.cgats --from-simulator
step "$q5t" read-chart --layout chart.cgats --placement chart.placement
echo "\$ colprof -qm -D \"q5t demo chart\" chart > colprof.log"
colprof -qm -D "q5t demo chart" chart >colprof.log 2>&1
fit="$(profcheck -k chart.ti3 chart.icc | tail -n 1)"
echo "profile chart.icc, its fit to the measurements (profcheck): ${fit#*errors}"
