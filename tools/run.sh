#!/usr/bin/env bash
# Builds Costrel Works and starts it; the first start creates its settings and an empty database.
set -euo pipefail
if [ "${1-}" = --help ] || [ "${1-}" = -h ]; then
  echo "Usage: bash tools/run.sh [Qt options such as -platform NAME]"
  echo "Builds Costrel Works and starts it; the options go to the program, which takes none of its own."
  exit 0
fi
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
exec "${COSTREL_BUILD_DIR:-$root/build}/src/app/costrel" "$@"
