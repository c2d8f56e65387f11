#!/usr/bin/env bash
# Builds Costrel Works and starts it; the first start creates its settings and an empty database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/build.sh"
exec "${COSTREL_BUILD_DIR:-$root/build}/src/app/costrel" "$@"
