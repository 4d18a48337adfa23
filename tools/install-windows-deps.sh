#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the 32-bit Windows build needs: the mingw-w64 cross compiler and what
# tools/build-windows-deps.sh fetches and unpacks Debian's sources with, and with "wine"
# also Wine for running its tests (wine32 needs the i386 architecture).
# As root it installs what is missing; otherwise it prints the commands to run and fails.
set -euo pipefail
wanted=(g++-mingw-w64-i686 dpkg-dev debian-archive-keyring)
if [ "${1:-}" = "wine" ]; then
    wanted+=(wine wine32:i386)
fi
missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
needs_i386=no
case " ${missing[*]} " in *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=yes ;; esac
if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Run:" >&2
    [ $needs_i386 = yes ] && echo "  sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
[ $needs_i386 = yes ] && dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
