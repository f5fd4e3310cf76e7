#!/bin/sh
# Usage: bench_exits.sh STATUS TEXT PROGRAM [ARGUMENT...]
# Runs PROGRAM with a temporary folder of its own (TMPDIR) and passes when it
# exits with STATUS, its standard error holds TEXT (when TEXT is not empty)
# and it left nothing in that folder: a benchmark whose check failed says
# which and why and exits 1, one that checks nothing refuses --inject-fault
# by name, and every run cleans up after itself.
expected=$1
text=$2
shift 2
folder=$(mktemp -d "${TMPDIR:-/tmp}/vyk-bench-test-XXXXXX") || exit 1
errors=$(TMPDIR=$folder "$@" 2>&1 > /dev/null)
status=$?
printf '%s\n' "$errors" >&2
left=$(ls -A "$folder")
rm -rf "$folder"
failed=0
if [ "$status" -ne "$expected" ]; then
  echo "expected exit status $expected; got $status" >&2
  failed=1
fi
case $errors in
  *"$text"*) ;;
  *) echo "expected \"$text\" on standard error" >&2; failed=1 ;;
esac
if [ -n "$left" ]; then
  echo "left behind in its temporary folder: $left" >&2
  failed=1
fi
exit $failed
