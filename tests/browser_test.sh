#!/bin/bash
# The web page in headless Chromium: builds it (the web preset), installs playwright-core from
# the pinned lock file into the build tree and runs tests/browser/browser_test.js against the
# golden frames.
#   browser_test.sh SOURCE_DIR WORK_DIR GOLDEN_RGBA_TOOL
set -u
. "$(dirname "$0")/lib.sh"
require chromium emcc node npm
source_dir=$1 work=$2 golden_rgba=$3

"$source_dir/tests/browser/prepare.sh" "$source_dir" "$work" || exit 1
mkdir -p "$work/golden"
"$golden_rgba" "$work/golden" || exit 1
NODE_PATH="$work/node_modules" timeout 600 node "$source_dir/tests/browser/browser_test.js" \
    "$source_dir/build/web/starlit-advert.html" "$work/golden" "$source_dir/tests/golden/frames.txt" \
    "$source_dir/display/font8x16.cpp"
