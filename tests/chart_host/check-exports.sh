#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-exports.sh LIBRARY HEADER: the shared chart library exports exactly the functions its
# header declares, and nothing of the C++ inside it (no symbol of the core, of the C++
# runtime, of Little CMS, libpng or libtiff).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LIBRARY HEADER" >&2; exit 2; }
declared=$(tr '\n' ' ' < "$2" | grep -o 'Q5CHART_CALL *q5chart_[a-z_]*' | sed 's/.* //' | sort -u)
exported=$(nm -D --defined-only "$1" | awk '{print $NF}' | sort -u)
if [ "$declared" != "$exported" ]; then
    diff <(echo "$declared") <(echo "$exported") >&2 || true
    echo "FAIL: $1 exports other functions than $2 declares (< declared, > exported)" >&2
    exit 1
fi
echo "exports: $(echo "$exported" | wc -l) functions, those of $(basename "$2")"
