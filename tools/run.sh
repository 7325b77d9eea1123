#!/usr/bin/env bash
# Builds everything and runs the main job. With a display it starts the demo; without one it
# renders the example output into ./out and says where it is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/build.sh"
build=${VELLUM_BUILD_DIR:-$here/build}
out=${VELLUM_OUT_DIR:-$here/out}
mkdir -p "$out"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/tools/vellum/vellum" sample "$out"
