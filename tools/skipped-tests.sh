#!/usr/bin/env bash
# Lists each GoogleTest test that skipped in a CTest run, with the reason it gave, from the run's log
# (Testing/Temporary/LastTest.log): CTest itself counts a program whose tests skipped as passed. A skip
# that the list of expected skips (tests/expected-skips.txt, or the file named second) does not hold,
# under that name and with a reason that begins as the list's does, fails: a test that stops running
# must not pass unseen.
set -euo pipefail
usage() { echo "Usage: bash tools/skipped-tests.sh LOG [EXPECTED_SKIPS]"; }
case ${1-} in
  --help | -h) usage; echo "Lists the tests that skipped in the CTest run whose log is LOG; fails on one not listed."; exit 0 ;;
  -*) echo "skipped-tests.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
esac
[ $# -ge 1 ] && [ $# -le 2 ] || { usage >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
log=${1:?the log of a CTest run}
expected=${2:-$root/tests/expected-skips.txt}
[ -f "$log" ] || exit 0
[ -f "$expected" ] || { echo "The list of expected skips $expected is missing" >&2; exit 1; }
# A skip prints "<file>:<line>: Skipped", the reason's lines, then "[  SKIPPED ] Suite.Name (n ms)".
awk '
  FNR == NR {
    if ($0 ~ /^[ \t]*(#|$)/) next
    split_at = index($0, ": ")
    if (split_at == 0) { print "A line of the expected skips has no \": \" after the name: " $0 > "/dev/stderr"; bad = 1; next }
    listed[substr($0, 1, split_at - 1)] = substr($0, split_at + 2)
    next
  }
  / Skipped$/ { reason = ""; collecting = 1; next }
  /^\[  SKIPPED \] [^ ]+ \(/ {
    if (!(($4) in seen)) {
      seen[$4] = 1
      given = reason == "" ? "(no reason given)" : reason
      expect = ($4 in listed) && index(given, listed[$4]) == 1
      lines[++count] = "  " $4 ": " given (expect ? "" : "   <- not an expected skip")
      if (!expect) ++unexpected
    }
    collecting = 0; next
  }
  /^\[ / { collecting = 0; next }
  collecting && NF { reason = reason == "" ? $0 : reason " " $0 }
  END {
    if (count > 0) {
      print count " test(s) skipped:"
      for (i = 1; i <= count; ++i) print lines[i]
    }
    if (unexpected > 0)
      print unexpected " skip(s) not in the list of expected skips (" ARGV[1] "): make the test run here, or list it there with its reason" > "/dev/stderr"
    exit (bad || unexpected > 0) ? 1 : 0
  }
' "$expected" "$log"
