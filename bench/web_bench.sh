#!/bin/sh
# The web page's pace in headless Chromium (make bench-web): builds the page, installs
# playwright-core from its lock file into WORK_DIR and runs web_bench.js.
#   web_bench.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
for tool in chromium emcc node npm; do
    if ! command -v "$tool" >/dev/null; then
        echo "web_bench: $tool is not installed (tools/install-deps --test installs it)" >&2
        exit 1
    fi
done
"$source_dir/tests/browser/prepare.sh" "$source_dir" "$work"
NODE_PATH="$work/node_modules" timeout 180 node "$source_dir/bench/web_bench.js" "$source_dir/build/web/starlit-advert.html"
