#!/usr/bin/env bash
# Takes pictures of the demo on a virtual X screen: the main window as it starts
# (demo-main-window.png, the one docs/ keeps for the README) and previews opened from it
# (demo-preview.png, a designed report; demo-list-preview.png, the list example).
#
#   tools/demo-screenshots.sh [OUTDIR]      (default: out/screenshots)
#
# Needs Xvfb (xvfb-run); builds what it runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUM_BUILD_DIR:-$here/build}
out=${1:-$here/out/screenshots}
mkdir -p "$out"
ninja -C "$build" demo_screenshots demo_database
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/demo/demo_screenshots" "$out"
echo "pictures in $out: demo-main-window.png demo-preview.png demo-list-preview.png"
