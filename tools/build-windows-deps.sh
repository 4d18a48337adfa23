#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libraries q5t.exe links statically for 32-bit Windows (i686 MinGW): zlib,
# libpng, Little CMS and libtiff, from Debian's source packages of the suite this machine
# runs, as static libraries with their headers and pkg-config files.
#
#   tools/build-windows-deps.sh FOLDER
#
# FOLDER (a folder of the Windows build, build-windows/deps) ends up holding:
#   FOLDER/i686-w64-mingw32/   the installed libraries (include/, lib/, lib/pkgconfig/) and
#                              their licence texts (share/licenses/<library>.txt), which
#                              the Windows kit ships beside q5t.exe
#   FOLDER/sources/            the unpacked source packages and their builds
#   FOLDER/apt/                the deb-src lists and the package indices they were fetched with
# A finished build is kept: run again, the script only checks its stamp and returns. Remove
# FOLDER to build anew.
#
# The sources come through apt-get with a sources list of the script's own: a deb-src entry
# for each Debian suite the machine installs from (bookworm, bookworm-updates,
# bookworm-security, ...), signed by Debian's archive key. The machine's apt configuration
# is left as it is, and no root is needed.
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
mkdir -p "$1"
folder="$(cd "$1" && pwd)"
triplet=i686-w64-mingw32
prefix="$folder/$triplet"
stamp="$prefix/.q5table-deps"
# Source package, and the library it gives.
packages=(zlib libpng1.6 lcms2 tiff)
# Each one's licence: the file of its sources, the name the kit gives it.
declare -A licence_file=([zlib]=LICENSE [libpng1.6]=LICENSE [lcms2]=COPYING [tiff]=LICENSE.md)
declare -A licence_name=([zlib]=zlib [libpng1.6]=libpng [lcms2]=lcms2 [tiff]=libtiff)
sources="$folder/sources"

source_dir() {
    find "$sources" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | sort -V | tail -1
}

# The licence texts beside the libraries; a build finished before they were copied gets them
# from its sources, which it keeps.
copy_licences() {
    mkdir -p "$prefix/share/licenses"
    local package dir
    for package in "${packages[@]}"; do
        dir=$(source_dir "$package")
        if [ -z "$dir" ] || [ ! -f "$dir/${licence_file[$package]}" ]; then
            echo "$0: no ${licence_file[$package]} in the sources of $package; remove $folder" \
                 "to build anew" >&2
            exit 1
        fi
        cp "$dir/${licence_file[$package]}" "$prefix/share/licenses/${licence_name[$package]}.txt"
    done
}

if [ -f "$stamp" ]; then
    [ -d "$prefix/share/licenses" ] || copy_licences
    exit 0
fi

cc=$(command -v $triplet-gcc-posix || command -v $triplet-gcc || true)
if [ -z "$cc" ]; then
    echo "$0: no $triplet-gcc (tools/install-windows-deps.sh installs it)" >&2
    exit 1
fi
for tool in apt-get dpkg-source make; do
    command -v $tool >/dev/null || { echo "$0: $tool is missing (package dpkg-dev, make)" >&2; exit 1; }
done
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -r $keyring ] || { echo "$0: $keyring is missing (package debian-archive-keyring)" >&2; exit 1; }

# --- The sources -----------------------------------------------------------------------
. /etc/os-release
codename=${VERSION_CODENAME:?this is not a Debian system with a release name}
apt_dir="$folder/apt"
mkdir -p "$apt_dir"
# The machine's own Debian suites and mirrors, taken from what apt installs binaries from.
apt-get indextargets --no-release-info 'Identifier: Packages' \
        --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' |
    awk -v suite="^$codename(-updates|-security)?\$" -v key="$keyring" \
        '$2 ~ suite { print "deb-src [signed-by=" key "] " $1 " " $2 " " $3 }' |
    sort -u > "$apt_dir/sources.list"
if [ ! -s "$apt_dir/sources.list" ]; then
    # No matching entry (another mirror layout): the Debian archive itself.
    {
        echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main"
        echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main"
        echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main"
    } > "$apt_dir/sources.list"
fi
# apt with its own sources list, indices and cache: $1 names the list's folder.
apt_in() {
    local list="$apt_dir/$1"
    shift
    local command=$1
    shift
    "$command" -o "Dir::Etc::SourceList=$list/sources.list" -o "Dir::Etc::SourceParts=/dev/null" \
        -o "Dir::State::Lists=$list/lists" -o "Dir::Cache=$list/cache" \
        -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)" "$@"
}
# The lists to try, in order: every suite (the newest version of the release with its
# updates), then the release suite alone, should a mirror lack the other suites' files.
lists=(all)
mkdir -p "$apt_dir/all"
mv "$apt_dir/sources.list" "$apt_dir/all/sources.list"
release_entry=$(grep -E " $codename main\$" "$apt_dir/all/sources.list" | head -1 || true)
if [ -n "$release_entry" ] && [ "$(wc -l < "$apt_dir/all/sources.list")" -gt 1 ]; then
    lists+=(release)
    mkdir -p "$apt_dir/release"
    echo "$release_entry" > "$apt_dir/release/sources.list"
fi
mkdir -p "$sources"
for package in "${packages[@]}"; do
    if [ ! -f "$sources/$package.fetched" ]; then
        echo "Fetching the sources of ${packages[*]} ($codename)"
        for list in "${lists[@]}"; do
            mkdir -p "$apt_dir/$list/lists/partial" "$apt_dir/$list/cache/archives/partial"
            apt_in "$list" apt-get -qq update
        done
        break
    fi
done
versions=()
for package in "${packages[@]}"; do
    # A source package fetched before into this folder is used again.
    if [ -f "$sources/$package.fetched" ]; then
        versions+=("$package $(cat "$sources/$package.fetched")")
        continue
    fi
    fetched=""
    for list in "${lists[@]}"; do
        version=$(apt_in "$list" apt-cache showsrc "$package" |
                  awk '/^Version:/ { print $2 }' | sort -V | tail -1)
        [ -n "$version" ] || continue
        upstream=${version#*:}
        upstream=${upstream%-*}
        rm -rf "$sources/$package-$upstream"
        if (cd "$sources" && apt_in "$list" apt-get -qq source "$package=$version" >/dev/null); then
            fetched="$version"
            break
        fi
        echo "$0: $package $version could not be fetched; trying another suite" >&2
    done
    [ -n "$fetched" ] || { echo "$0: no source package $package could be fetched" >&2; exit 1; }
    echo "$fetched" > "$sources/$package.fetched"
    versions+=("$package $fetched")
done

# --- The builds ------------------------------------------------------------------------
jobs=${JOBS:-$(nproc)}
cxx=${cc/%gcc-posix/g++-posix}
cxx=${cxx/%gcc/g++}
export CC="$cc" AR=$triplet-ar RANLIB=$triplet-ranlib
export CFLAGS="-O2" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
configure=(--host=$triplet --prefix="$prefix" --disable-shared --enable-static)

build_zlib() {
    CHOST=$triplet ./configure --static --prefix="$prefix"
    make -j"$jobs" libz.a
    make install
}

build_libpng1.6() {
    ./configure "${configure[@]}" --without-binconfigs
    make -j"$jobs" libpng16.la
    make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
        install-pkgconfigDATA install-header-links install-library-links
}

build_lcms2() {
    ./configure "${configure[@]}" --without-jpeg --without-tiff --without-zlib
    make -j"$jobs" -C src
    make -C src install
    make -C include install
    make install-pkgconfigDATA
}

# Debian's tiff source has no generated configure script; it builds with CMake as well.
build_tiff() {
    {
        echo "set(CMAKE_SYSTEM_NAME Windows)"
        echo "set(CMAKE_SYSTEM_PROCESSOR i686)"
        echo "set(CMAKE_C_COMPILER $CC)"
        echo "set(CMAKE_CXX_COMPILER $cxx)"
        echo "set(CMAKE_RC_COMPILER $triplet-windres)"
        echo "set(CMAKE_FIND_ROOT_PATH $prefix)"
        echo "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)"
        for kind in LIBRARY INCLUDE PACKAGE; do
            echo "set(CMAKE_FIND_ROOT_PATH_MODE_$kind ONLY)"
        done
    } > "$folder/toolchain.cmake"
    rm -rf build-mingw
    cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE="$folder/toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF \
        -Dzlib=ON -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF \
        -Dwebp=OFF -Dlibdeflate=OFF -Dtiff-opengl=OFF -Dsphinx=OFF
    cmake --build build-mingw -j"$jobs"
    cmake --install build-mingw
}

# In the order they depend on each other; each one's log lies beside its sources.
for package in "${packages[@]}"; do
    [ -f "$prefix/.built-$package" ] && continue
    echo "Building $package for $triplet"
    log="$sources/$package.log"
    if ! (cd "$(source_dir "$package")" && "build_$package") > "$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "$0: building $package failed; its log is $log" >&2
        exit 1
    fi
    touch "$prefix/.built-$package"
done

copy_licences
printf '%s\n' "${versions[@]}" > "$stamp"
echo "Built for $triplet in $prefix:"
sed 's/^/  /' "$stamp"
