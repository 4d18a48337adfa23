#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a build for a bounded time from a copy of its seed corpus, and
# prints the executions each one made. Usage: run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]
# A crash, a leak, a property that a target asserts, or a slow input fails the run; the
# input that did it is kept in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
build="$1"
seconds="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_answer_frame fuzz_serial_cache fuzz_flash_data fuzz_hex_codec
             fuzz_option_values fuzz_capi_sequence)
fi
work="$build/fuzz-work"
artifacts="$build/fuzz-artifacts"
mkdir -p "$work" "$artifacts"
status=0
# The library's copies of the tables' configuration blocks stay in the build tree.
export Q5TABLE_STATE_DIR="$build/fuzz-state"
for target in "${targets[@]}"; do
    corpus="$work/$target"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp "$here/corpus/$target"/* "$corpus"/
    args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
          -artifact_prefix="$artifacts/$target-")
    if [ -f "$here/dict/$target.dict" ]; then
        args+=(-dict="$here/dict/$target.dict")
    fi
    # Inputs long enough for what the target reads: many calls, long keys and values; the
    # length limit grows from the seeds' length within a short run.
    case "$target" in
        fuzz_capi_sequence) args+=(-max_len=4096 -len_control=10) ;;
        fuzz_option_values) args+=(-max_len=16384 -len_control=10) ;;
    esac
    log="$work/$target.log"
    if "$build/bin/$target" "${args[@]}" "$corpus" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 40 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    printf '%-20s %-7s %12s executions in %ss\n' "$target" "$result" "${runs:-?}" "$seconds"
done
exit $status
