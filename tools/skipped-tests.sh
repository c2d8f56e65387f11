#!/usr/bin/env bash
# Lists each GoogleTest test that skipped in a CTest run, with the reason it gave, from the run's log
# (Testing/Temporary/LastTest.log): CTest itself counts a program whose tests skipped as passed.
set -euo pipefail
log=${1:?the log of a CTest run}
[ -f "$log" ] || exit 0
# A skip prints "<file>:<line>: Skipped", the reason's lines, then "[  SKIPPED ] Suite.Name (n ms)".
awk '
  / Skipped$/ { reason = ""; collecting = 1; next }
  /^\[  SKIPPED \] [^ ]+ \(/ {
    if (!(($4) in seen)) { seen[$4] = 1; lines[++count] = "  " $4 ": " (reason == "" ? "(no reason given)" : reason) }
    collecting = 0; next
  }
  /^\[ / { collecting = 0; next }
  collecting && NF { reason = reason == "" ? $0 : reason " " $0 }
  END {
    if (count == 0) exit
    print count " test(s) skipped:"
    for (i = 1; i <= count; ++i) print lines[i]
  }
' "$log"
