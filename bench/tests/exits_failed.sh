#!/bin/sh
# Usage: exits_failed.sh TEXT PROGRAM [ARGUMENT...]
# Passes when PROGRAM exits with status 1 and its standard error holds TEXT:
# a benchmark whose check failed says which and exits non-zero.
text=$1
shift
"$@" > /dev/null 2> stderr.$$
status=$?
cat stderr.$$ >&2
if grep -qF -- "$text" stderr.$$; then found=1; else found=0; fi
rm -f stderr.$$
if [ "$status" -ne 1 ] || [ "$found" -ne 1 ]; then
  echo "expected exit status 1 and \"$text\" on standard error; got status $status" >&2
  exit 1
fi
