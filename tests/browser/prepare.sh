#!/bin/sh
# Makes what the web page's test and benchmark need: the page (the web preset's build) and
# playwright-core, pinned by package-lock.json, installed into WORK (never the source tree;
# no browser is downloaded: Debian's chromium is used).
#   prepare.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$1 work=$2
mkdir -p "$work"
(cd "$source_dir" && cmake --preset web >"$work/web-configure.log" 2>&1 &&
    cmake --build --preset web -j 2 >"$work/web-build.log" 2>&1) || {
    cat "$work/web-configure.log" "$work/web-build.log" 2>/dev/null | tail -40
    echo "prepare: the web page did not build" >&2
    exit 1
}
cp "$source_dir/tests/browser/package.json" "$source_dir/tests/browser/package-lock.json" "$work/"
(cd "$work" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 timeout 300 npm ci --ignore-scripts --no-audit --no-fund \
    --loglevel=error >npm.log 2>&1) || {
    cat "$work/npm.log"
    echo "prepare: npm ci of tests/browser/package-lock.json failed" >&2
    exit 1
}
