#!/bin/bash
# The pictures of the README and docs/USAGE.md are what `make docs-media` makes now, byte for byte: the recorder and the
# drawing of terminals have not moved on without them, and remaking them changes no file.
set -u
program=$1
cells_picture=$2
source_dir=$3
source "$(dirname "$0")/lib.sh"
require convert python3

test_folder
work=$tmp
mkdir "$work/docs" "$work/scratch"
check "tools/make-docs-media.sh runs" timeout 300 "$source_dir/tools/make-docs-media.sh" "$program" "$cells_picture" "$work/docs" "$work/scratch"
for picture in advert.gif frame.png terminal-80x24.png terminal-120x40.png terminal-160x50.png terminal-320x100.png; do
    check "docs/$picture is what make docs-media makes" cmp "$work/docs/$picture" "$source_dir/docs/$picture"
done

finish
