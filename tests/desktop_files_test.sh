#!/bin/bash
# The desktop's files: the menu entry and the AppStream data pass their validators, the icons are
# exactly what tools/make-icons.cpp draws from the advert's frame, and `cmake --install` puts all
# of them where the desktop looks (share/applications, share/metainfo, share/icons/hicolor).
set -u
make_icons=$1
source_dir=$2
build_dir=$3
source "$(dirname "$0")/lib.sh"
require desktop-file-validate appstreamcli

data=$source_dir/data
id=org.starlitcove.StarlitAdvert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check "desktop-file-validate passes the menu entry" desktop-file-validate "$data/$id.desktop"
check "the menu entry starts the program in a window" grep -qx 'Exec=starlit-advert --display window' "$data/$id.desktop"
check "appstreamcli passes the metainfo" appstreamcli validate --no-net --pedantic "$data/$id.metainfo.xml"
version=$(sed -n 's/^project(starlit_advert VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
check "the metainfo names the release $version" grep -q "<release version=\"$version\"" "$data/$id.metainfo.xml"
check "the metainfo has a screenshot" grep -q '<screenshot type="default">' "$data/$id.metainfo.xml"

sizes="16 22 24 32 48 64 128 256"
for size in $sizes; do mkdir -p "$work/icons/${size}x$size"; done
check "the icon tool runs" "$make_icons" "$work/icons" "$work/starlit-advert.ico"
check "the committed Windows icon file is what the tool makes (make icons)" cmp "$work/starlit-advert.ico" "$source_dir/data/windows/starlit-advert.ico"
if command -v identify >/dev/null; then
    check "the Windows icon file holds 16, 24, 32, 48, 64 and 256 pixels" \
        test "$(identify -format '%wx%h ' "$source_dir/data/windows/starlit-advert.ico")" = "16x16 24x24 32x32 48x48 64x64 256x256 "
fi
for size in $sizes; do
    icon=${size}x$size/starlit-advert.png
    check "the committed $icon is what the tool draws (make icons)" cmp "$work/icons/$icon" "$data/icons/$icon"
    if command -v identify >/dev/null; then
        check "$icon is a ${size}x$size PNG" test "$(identify -format '%m %wx%h' "$data/icons/$icon")" = "PNG ${size}x$size"
        # Below 64 pixels the icon is the small design on a rounded tile: its corners are see-through.
        if [ "$size" -lt 64 ]; then
            check "$icon has transparent corners" \
                test "$(identify -format '%[fx:int(p{0,0}.a*255)] %[fx:int(p{w-1,h-1}.a*255)]' "$data/icons/$icon")" = "0 0"
        fi
    fi
done

prefix=$work/installed
check "cmake --install runs" sh -c 'cmake --install "$1" --prefix "$2" >/dev/null' - "$build_dir" "$prefix"
check "the menu entry is installed" cmp "$prefix/share/applications/$id.desktop" "$data/$id.desktop"
check "the metainfo is installed" cmp "$prefix/share/metainfo/$id.metainfo.xml" "$data/$id.metainfo.xml"
for size in $sizes; do
    check "the ${size}x$size icon is installed" \
        cmp "$prefix/share/icons/hicolor/${size}x$size/apps/starlit-advert.png" "$data/icons/${size}x$size/starlit-advert.png"
done
check "the installed metainfo passes appstreamcli" appstreamcli validate-tree --no-net "$prefix"

finish
