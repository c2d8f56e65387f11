#!/usr/bin/env bash
# Builds everything and runs every test; ends with CTest's summary line and the tests that skipped.
# JOBS=n limits the parallel compiles and tests (every core by default); arguments go to the configure
# (for example -DCOSTREL_SANITIZE=ON, with COSTREL_BUILD_DIR naming a build folder of its own).
set -euo pipefail
usage() {
  echo "Usage: bash tools/test.sh [-DNAME=VALUE ...]"
  echo "Builds everything (see tools/build.sh) and runs every test; a skip not listed in"
  echo "tests/expected-skips.txt fails the run. -D and -U options go to the configure; JOBS=n limits the"
  echo "parallel compiles and tests; COSTREL_BUILD_DIR names the build folder."
}
source "$(dirname "$0")/configure-options.sh"
takeConfigureOptions test.sh "$@"
root=$(cd "$(dirname "$0")/.." && pwd)
build=${COSTREL_BUILD_DIR:-$root/build}
bash "$root/tools/build.sh" "$@"
cd "$build"
# A run that finds no test at all fails: a broken build folder must not pass for a green one.
status=0
ctest --output-on-failure --no-tests=error --parallel "${JOBS:-$(nproc)}" --timeout 600 || status=$?
# A test that cannot run on this machine passes for CTest; each one is listed with its reason, and one
# that is not among the expected skips (tests/expected-skips.txt) fails the run.
bash "$root/tools/skipped-tests.sh" "$build/Testing/Temporary/LastTest.log" || status=1
exit "$status"
