#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (or $COSTREL_BUILD_DIR).
set -euo pipefail
usage() {
  echo "Usage: bash tools/build.sh [-DNAME=VALUE ...]"
  echo "Installs what is missing, then configures and builds into build/ (or \$COSTREL_BUILD_DIR)."
  echo "-D and -U options go to the configure; JOBS=n limits the parallel compiles."
}
source "$(dirname "$0")/configure-options.sh"
takeConfigureOptions build.sh "$@"
root=$(cd "$(dirname "$0")/.." && pwd)
build=${COSTREL_BUILD_DIR:-$root/build}
bash "$root/tools/setup-debian.sh"
export CCACHE_DIR=${CCACHE_DIR:-/var/cache/costrel-ccache}
# Paths relative to the tree, so clones in other folders share the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# A fresh clone's files are all new: ccache may still use its direct mode on them.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime}
# A cache folder made by root is no use to another user: ccache would fail every compile.
{ mkdir -p "$CCACHE_DIR" && [ -w "$CCACHE_DIR" ]; } 2>/dev/null || export CCACHE_DIR=$HOME/.cache/costrel-ccache
# The configure's output is kept; it is shown only when the configure fails.
mkdir -p "$build"
log=$build/configure.log
# COSTREL_WERROR=ON (set by CI) turns compiler warnings into errors; a user's build only shows them.
if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCOSTREL_WERROR="${COSTREL_WERROR:-OFF}" "$@" >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "Configuring the build failed; the whole output is in $log" >&2
  exit 1
fi
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"
