#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Replays each target's corpus once and prints, for the functions the target is meant to
# reach, the edges its inputs reach of them (libFuzzer's own edge counters, so every edge of
# the library's exception guards counts too). Usage:
#   report-coverage.sh BUILD_DIR CORPUS_ROOT [TARGET...]
# CORPUS_ROOT holds one folder per target (BUILD_DIR/fuzz-work after run-fuzzers.sh, or the
# seeds in fuzz/corpus). Set VERBOSE=1 for a line per function.
set -euo pipefail
build="$1"
root="$2"
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_answer_frame fuzz_serial_cache fuzz_flash_data fuzz_hex_codec
             fuzz_option_values fuzz_capi_sequence)
fi

# What each target is meant to reach: an extended regular expression over libFuzzer's
# "name file:line" of a function.
reach() {
    case "$1" in
        fuzz_answer_frame)
            echo 'q5TableCommunication::(ParseCommand|ReadCommand|SendAndReceive2?)\(' ;;
        fuzz_serial_cache)
            echo 'SerialUSB::(Read|RefreshCache|ThrowIfNotOpen)\(' ;;
        fuzz_flash_data)
            echo 'q5TableFlashData::[A-Za-z]*\(' ;;
        fuzz_hex_codec)
            echo 'HexStringHelper::[A-Za-z]*\(' ;;
        fuzz_option_values)
            echo 'q5TableSDK::(Q5_SetOption|Q5_GetOption|SelectTable|EnterBackdoor|IsQ5TableBackdoorKey|GetOptionVersion)\(|Q5T::(PropertyFromString|PropertyToString|TranslateTableKeyLong|TranslateTableKeyBool|TranslateFlashKey)\(|Q5T::\(anonymous namespace\)::(ReadBoolean|TypeByForm)\(|lexical_cast<(int|float|unsigned short), std|Tools::Echo\(|^Q5_(Set|Get)Option ' ;;
        fuzz_capi_sequence)
            # The exports and the layer below them that they call.
            echo ' /[^ ]*c_sdk/src/[A-Za-z]*\.(cpp|h):|q5TableSDK::[A-Za-z_]*\(' ;;
    esac
}

for target in "${targets[@]}"; do
    log="$(mktemp)"
    "$build/bin/$target" -runs=0 -print_coverage=1 -rss_limit_mb=4096 "$root/$target" \
        >"$log" 2>&1 || { tail -n 20 "$log"; rm -f "$log"; exit 1; }
    inputs=$(sed -n 's/^#[0-9]*[[:space:]]*INITED .*corp: \([0-9]*\)\/.*/\1/p' "$log" | tail -n 1)
    grep -E '^(UN)?COVERED_FUNC: ' "$log" | sed -E 's/^(UN)?COVERED_FUNC: hits: [0-9]+ edges: //' |
        grep -E -- "$(reach "$target" | sed 's/\\(/(\\[abi:cxx11\\])?\\(/g')" |
        awk -v target="$target" -v inputs="${inputs:-?}" -v verbose="${VERBOSE:-0}" '
            {
                split($1, e, "/"); covered += e[1]; total += e[2]; ++functions
                if (e[1] > 0) ++reached
                if (verbose == 1) { $NF = ""; print "    " $0 }
            }
            END {
                printf "%-20s %4s inputs  %3d of %3d functions reached  %5d of %5d edges (%.0f%%)\n",
                       target, inputs, reached, functions, covered, total,
                       total ? 100 * covered / total : 0
            }'
    rm -f "$log"
done
