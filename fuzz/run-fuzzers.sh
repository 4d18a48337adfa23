#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a build for a bounded time from a copy of its seed corpus, and
# prints the executions each one made. Usage: run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]
# A crash, a leak, a property that a target asserts, or a slow input fails the run; the
# input that did it is kept in BUILD_DIR/fuzz-artifacts/. FUZZ_WORKERS=N runs each target
# in N processes at once, each for SECONDS, sharing the target's corpus; each process's log
# is BUILD_DIR/fuzz-work/TARGET-workers/fuzz-K.log and the executions printed are their sum.
set -euo pipefail
build="$(cd "$1" && pwd)"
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
workers="${FUZZ_WORKERS:-1}"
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
    if [ "$workers" -le 1 ]; then
        if "$build/bin/$target" "${args[@]}" "$corpus" >"$log" 2>&1; then
            result=ok
        else
            result=FAILED
            status=1
            tail -n 40 "$log"
        fi
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    else
        # libFuzzer's jobs: one process each (so each makes a state folder of its own), all
        # adding to one corpus; a job that ends early by a finding has no closing "Done".
        logs="$work/$target-workers"
        rm -rf "$logs"
        mkdir -p "$logs"
        result=ok
        (cd "$logs" && "$build/bin/$target" "${args[@]}" -jobs="$workers" -workers="$workers" \
            "$corpus") >"$log" 2>&1 || result=FAILED
        for job in "$logs"/fuzz-*.log; do
            if ! grep -q '^Done ' "$job"; then
                result=FAILED
                tail -n 40 "$job"
            fi
        done
        [ "$result" = ok ] || status=1
        runs=$(cat "$logs"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
            awk '{ total += $1 } END { print total }')
    fi
    printf '%-20s %-7s %12s executions in %ss\n' "$target" "$result" "${runs:-?}" "$seconds"
done
exit $status
