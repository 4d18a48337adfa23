#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memcheck over the C interface scenarios of both products: the C API, acceptance and fault
# matrix suites on the simulated-table library, and the command-line host on the product
# library, where no table is attached (every table call fails and must leave nothing behind).
# Usage: run-valgrind.sh BUILD_DIR
set -euo pipefail
build="$1"
vg=(valgrind --tool=memcheck --error-exitcode=99 --suppressions="$(dirname "$0")/valgrind.supp" --leak-check=full --errors-for-leak-kinds=definite,indirect
    --track-origins=yes --quiet)
status=0
# The library's copies of the tables' configuration blocks stay in the build tree.
export Q5TABLE_STATE_DIR="$build/test-state"
# run NAME EXPECTED_EXIT COMMAND...: memcheck's own verdict is exit code 99; the command
# must otherwise end as expected (a table command without a table fails, exit 1).
run() {
    local name="$1" expected="$2"
    shift 2
    local rc=0
    "${vg[@]}" "$@" >"$build/valgrind-$name.log" 2>&1 || rc=$?
    if [ "$rc" -eq "$expected" ]; then
        echo "memcheck ok     $name"
    else
        echo "memcheck FAILED $name: exit $rc (see $build/valgrind-$name.log)"
        grep -E '^==[0-9]+==' "$build/valgrind-$name.log" | head -n 40 || tail -n 30 "$build/valgrind-$name.log"
        status=1
    fi
}
run capi 0 "$build/bin/test_capi"
run acceptance 0 "$build/bin/test_acceptance"
run faults 0 "$build/bin/test_faults"
run faults-matrix 0 "$build/bin/test_faults" --matrix
product="$build/lib/libq5table.so"
run product-info 1 "$build/bin/q5t" --library "$product" info
run product-move 1 "$build/bin/q5t" --library "$product" move 10 10
run product-option 0 "$build/bin/q5t" --library "$product" option get Q5TVersion
exit $status
