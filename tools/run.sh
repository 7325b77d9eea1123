#!/usr/bin/env bash
# Builds everything and runs the main job. With a display it starts the demo; without one (or
# with QT_QPA_PLATFORM=offscreen) it renders the sample page and the example reports into ./out
# and says where it is.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/build.sh"
build=${VELLUM_BUILD_DIR:-$here/build}
# A display that Qt is not told to leave alone: the user is at a desktop, so the demo starts
# (a build without Qt Widgets has none and renders as below).
demo=$build/demo/app/vellum-demo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ] && [ -x "$demo" ]; then
  exec "$demo"
fi
out=${VELLUM_OUT_DIR:-$here/out}
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Without a desktop session Qt wants a private runtime directory and warns when none is set.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
"$build/tools/vellum/vellum" sample "$out"
"$build/tools/vellum/vellum" reports "$out"
# One design file run from the command line, as a user would (see `vellum render` in README.md).
"$build/tools/vellum/vellum" render "$here/demo/designs/masterdetail.vmd" --out "$out/masterdetail.pdf"
