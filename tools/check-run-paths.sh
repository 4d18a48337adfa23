#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a library or program below FOLDER (a build tree, an unpacked package) has an
# empty or relative entry in its run path (RUNPATH or RPATH): the dynamic linker takes such
# an entry against the current folder, so whatever lies there would be loaded. Absolute
# folders and folders below $ORIGIN are fine.
set -euo pipefail
folder=${1:?usage: check-run-paths.sh FOLDER}
bad=0
checked=0
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
    # Object files and archives have no dynamic section, and so no run path.
    paths=$(LC_ALL=C readelf -dW "$file" 2>/dev/null |
        sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\1 \2/p') || true
    [ -n "$paths" ] || continue
    checked=$((checked + 1))
    while read -r kind value; do
        # One separator more ends the last entry, so that a trailing or doubled separator,
        # or a value of nothing at all, gives an empty one.
        IFS=: read -r -a entries <<<"$value:"
        for entry in "${entries[@]}"; do
            case "$entry" in
            /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
            *)
                echo "${file#"$folder"/}: $kind '$value' has the entry '$entry'" >&2
                bad=$((bad + 1))
                ;;
            esac
        done
    done <<<"$paths"
done < <(find "$folder" -type f -print0)
if [ "$bad" -ne 0 ]; then
    echo "run paths: $bad empty or relative entries" >&2
    exit 1
fi
echo "run paths: $checked files with a run path, none with an empty or relative entry"
