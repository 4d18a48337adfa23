#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked C or C++ source differs from the root .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt="$(command -v clang-format-14 || command -v clang-format)"
mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
[ ${#files[@]} -eq 0 ] && exit 0
"$fmt" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files clean"
