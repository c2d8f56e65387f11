#!/usr/bin/env bash
# Builds everything and runs every test; ends with CTest's summary line.
# JOBS=n limits the parallel compiles and tests (every core by default); arguments go to the configure
# (for example -DCOSTREL_SANITIZE=ON, with COSTREL_BUILD_DIR naming a build folder of its own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${COSTREL_BUILD_DIR:-$root/build}
bash "$root/tools/build.sh" "$@"
cd "$build"
ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 600
