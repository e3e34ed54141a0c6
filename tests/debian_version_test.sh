#!/bin/bash
# The package's version is the project's: debian/changelog's latest entry names the version of
# CMakeLists.txt's project(), and so does the metainfo's latest release.
set -u
source_dir=$1
source "$(dirname "$0")/lib.sh"
require dpkg-parsechangelog
export LC_ALL=C.UTF-8
version=$(sed -n 's/^project(starlit_advert VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
check "CMakeLists.txt names a version" test -n "$version"
changelog=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
check "debian/changelog's version ($changelog) is the project's ($version)" test "$changelog" = "$version"
check "debian/changelog's package is starlit-advert" \
    test "$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Source)" = starlit-advert
release=$(grep -o -m1 '<release version="[^"]*"' "$source_dir/data/org.starlitcove.StarlitAdvert.metainfo.xml" | cut -d'"' -f2)
check "the metainfo's latest release ($release) is the project's ($version)" test "$release" = "$version"
finish
