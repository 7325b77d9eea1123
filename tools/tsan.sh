#!/usr/bin/env bash
# Builds the tests that run code on more than one thread (CTest label "threads") with
# ThreadSanitizer into its own folder and runs them there; any report of a data race fails the
# run. Qt itself is not instrumented: what Qt does inside its own locks and atomics is left to
# Qt, and tools/tsan.supp names exactly what is suppressed and why. Arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/tools/bootstrap.sh"
build=${VELLUM_TSAN_BUILD_DIR:-$here/build-tsan}
flags="-fsanitize=thread -fno-omit-frame-pointer"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -DVELLUM_SANITIZED=1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
    -DVELLUM_BUILD_BENCH=OFF -DVELLUM_BUILD_FUZZERS=OFF >/dev/null
else
  # An earlier build folder lists the tests of its last configuration: bring it up to date
  # first, so that tests added since are built before they are run.
  cmake "$build" >/dev/null
fi
cd "$build"
mapfile -t targets < <(ctest -N -L threads | sed -n 's/^ *Test *#[0-9]*: *//p')
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
# Memory Qt allocates and frees inside its own code is not ours to check (ignore_noninstrumented_modules).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$here/tools/tsan.supp"
ctest --output-on-failure -j "$(nproc)" -L threads "$@"
