#!/usr/bin/env bash
# Takes the pictures of the demo the README shows, on a virtual X screen: the main window as it
# starts (docs/demo-main-window.png) and a preview opened from it (docs/demo-preview.png).
# Needs Xvfb (xvfb-run); builds what it runs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELLUM_BUILD_DIR:-$here/build}
ninja -C "$build" demo_screenshots demo_database
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x800x24" \
  "$build/tests/demo/demo_screenshots" "$here/docs"
echo "pictures in $here/docs: demo-main-window.png demo-preview.png"
