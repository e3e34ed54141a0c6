#!/bin/bash
# The Windows build the Wine tests share, made once before them (ctest's fixture windows_build):
# make windows's steps into BUILD (libpng once into BUILD/deps, then the program, its
# screensaver, the programs the tests run beside them, and the installer where wixl is there)
# in BUILD/program. Where a tool for it is missing it builds nothing and passes: each test that
# needs the build says itself that it is skipped.
set -u
source_dir=$1 build=$2
for tool in wine x86_64-w64-mingw32-g++-posix dpkg-source; do
    if ! type -P "$tool" >/dev/null; then
        echo "nothing built: $tool is not installed (make test installs it)"
        exit 0
    fi
done
if [ ! -f /usr/x86_64-w64-mingw32/include/zlib.h ] || [ -z "$(apt-cache showsrc libpng1.6 2>/dev/null | head -1)" ]; then
    echo "nothing built: MinGW's zlib or Debian's source lists are missing (make test installs and adds them)"
    exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
mkdir -p "$build"
if ! "$source_dir/tools/build-windows-deps" "$build/deps" >"$log" 2>&1; then
    cat "$log"
    echo "FAILED: libpng for MinGW did not build"
    exit 1
fi
targets="starlit-advert starlit-advert-saver starlit-virtual-keys-test starlit-preview-parent starlit-start-from-menu"
type -P wixl >/dev/null && targets="$targets starlit-advert-msi"
# shellcheck disable=SC2086 # one word a target
if ! { cmake -S "$source_dir" -B "$build/program" --toolchain "$source_dir/cmake/mingw-w64.cmake" \
           -DSTARLIT_WINDOWS_DEPS="$build/deps/prefix" -DCMAKE_BUILD_TYPE=Release -DSTARLIT_WERROR=ON \
           -DSTARLIT_TESTS=OFF -DSTARLIT_BENCHMARKS=OFF &&
       cmake --build "$build/program" -j 2 --target $targets; } >"$log" 2>&1; then
    tail -40 "$log"
    echo "FAILED: the Windows build did not build"
    exit 1
fi
echo "ok: built $targets in $build/program"
