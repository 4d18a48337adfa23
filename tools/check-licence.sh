#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source file of the repository does not name its licence in its first line
# (its second after a "#!" line): C, C++, Python, shell, CMake and make files, and the
# templates of such files.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard)
else
    mapfile -t files < <(find . -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi
missing=0
checked=0
for file in "${files[@]}"; do
    case "$file" in
    build*/* | fuzz/corpus/* | out/*) continue ;;
    *.c | *.cpp | *.h | *.py | *.sh | *.bash | *.cmake | *.h.in | *.cmake.in | */CMakeLists.txt | \
        CMakeLists.txt | GNUmakefile | .ci/run) ;;
    *) continue ;;
    esac
    [ -f "$file" ] || continue
    checked=$((checked + 1))
    first=$(head -n 1 "$file")
    case "$first" in '#!'*) first=$(sed -n 2p "$file") ;; esac
    case "$first" in
    *"SPDX-License-Identifier: MIT"*) ;;
    *)
        echo "$file: no 'SPDX-License-Identifier: MIT' in its first line" >&2
        missing=$((missing + 1))
        ;;
    esac
done
if [ "$missing" -ne 0 ]; then
    echo "licence: $missing of $checked source files name no licence" >&2
    exit 1
fi
echo "licence: $checked source files name the MIT licence"
