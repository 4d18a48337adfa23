#!/usr/bin/env bash
# Memcheck over the C interface scenarios of both products: the C API, acceptance and fault
# matrix suites on the simulated-table library, and the command-line host on the product
# library, where no table is attached (every table call fails and must leave nothing behind).
# Usage: run-valgrind.sh BUILD_DIR
set -euo pipefail
build="$1"
vg=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect
    --track-origins=yes --quiet)
status=0
run() {
    local name="$1"
    shift
    if "${vg[@]}" "$@" >"$build/valgrind-$name.log" 2>&1; then
        echo "memcheck ok     $name"
    else
        echo "memcheck FAILED $name (see $build/valgrind-$name.log)"
        tail -n 30 "$build/valgrind-$name.log"
        status=1
    fi
}
run capi "$build/bin/test_capi"
run acceptance "$build/bin/test_acceptance"
run faults "$build/bin/test_faults"
run faults-matrix "$build/bin/test_faults" --matrix
product="$build/lib/libq5table.so"
run product-info "$build/bin/q5t" --library "$product" info
run product-move "$build/bin/q5t" --library "$product" move 10 10
run product-option "$build/bin/q5t" --library "$product" option Q5TVersion
exit $status
