#!/bin/sh
# Usage: exits_failed.sh TEXT PROGRAM [ARGUMENT...]
# Passes when PROGRAM exits with status 1 and its standard error holds TEXT:
# a benchmark whose check failed says which and why, and exits non-zero.
text=$1
shift
errors=$("$@" 2>&1 > /dev/null)
status=$?
printf '%s\n' "$errors" >&2
case $errors in
  *"$text"*) found=1 ;;
  *) found=0 ;;
esac
if [ "$status" -ne 1 ] || [ "$found" -ne 1 ]; then
  echo "expected exit status 1 and \"$text\" on standard error; got status $status" >&2
  exit 1
fi
