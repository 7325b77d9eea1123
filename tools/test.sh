#!/usr/bin/env bash
# Builds everything and runs every test. Tests that need PostgreSQL or a print spooler start
# their own private server and stop it again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/build.sh"
build=${VELLUM_BUILD_DIR:-$here/build}
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
