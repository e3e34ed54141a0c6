#!/bin/sh
# Makes what the web page's test and benchmark need: the page (the web preset's build, in
# build/web) and playwright-core, pinned by package-lock.json, installed into WORK (never the
# source tree). No browser is downloaded: Debian's chromium is used. npm takes the package from
# its cache when it has it, and a WORK that already holds this lock's packages is left as it is.
# With `page`, the page alone (for a browser driven without playwright-core).
#   prepare.sh SOURCE_DIR WORK_DIR [page]
set -eu
source_dir=$1 work=$2 only=${3:-}
mkdir -p "$work"
(cd "$source_dir" && cmake --preset web >"$work/web-configure.log" 2>&1 &&
    cmake --build --preset web -j 2 >"$work/web-build.log" 2>&1) || {
    cat "$work/web-configure.log" "$work/web-build.log" 2>/dev/null | tail -40
    echo "prepare: the web page did not build" >&2
    exit 1
}
[ "$only" = page ] && exit 0
lock="$source_dir/tests/browser/package-lock.json"
if cmp -s "$lock" "$work/package-lock.json" && [ -f "$work/node_modules/playwright-core/package.json" ]; then
    exit 0
fi
cp "$source_dir/tests/browser/package.json" "$lock" "$work/"
(cd "$work" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 timeout 300 npm ci --prefer-offline --ignore-scripts \
    --no-audit --no-fund --loglevel=error >npm.log 2>&1) || {
    cat "$work/npm.log"
    rm -f "$work/package-lock.json"
    echo "prepare: npm ci of tests/browser/package-lock.json failed" >&2
    exit 1
}
