# What tools/demo and tools/screenshots share when they drive a road (acq-sim
# with brimlode, tallyvane on its standard input): sourced, not run.

# Every bound below is wall time (bash's SECONDS), not a count of steps: on
# a loaded machine one step of 0.1 s may take seconds.

# wait_for PID SECONDS: waits for the process; its exit code, 255 when it
# still runs then.
wait_for() {
  local end=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$end" ]; do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
  return 255
}

# wait_line FILE TEXT SECONDS [PID]: waits for a line holding TEXT in FILE;
# with PID, only while that process runs.
wait_line() {
  local end=$((SECONDS + $3))
  while [ "$SECONDS" -lt "$end" ]; do
    grep -qF -- "$2" "$1" && return 0
    if [ $# -ge 4 ] && ! kill -0 "$4" 2>/dev/null; then
      grep -qF -- "$2" "$1"
      return $?
    fi
    sleep 0.1
  done
  grep -qF -- "$2" "$1"
}

# wait_file FILE SECONDS: waits for FILE to be there.
wait_file() {
  local end=$((SECONDS + $2))
  while [ "$SECONDS" -lt "$end" ]; do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  [ -e "$1" ]
}

# record_step LOG: one step of asking tallyvane (its standard input on
# descriptor 4, its lines in LOG) for "record" until the server's "Start"
# comes back; true once it has. Tallyvane offers Record only once the
# server's settings (remote control) and the Display Settings are in and
# applied, which comes after their lines; before, it refuses, and each
# refusal is answered by asking again. An ask that brings neither a Start
# nor a refusal within record_patience seconds is asked again: the link may
# have dropped with the ask or the Start on it. record_asked counts the
# asks, record_asked_at is the SECONDS of the last.
record_asked=0
record_asked_at=0
record_patience=15
record_step() {
  grep -qF -- "Received 'Start'" "$1" && return 0
  local refused
  refused=$(grep -cF -- "'record' is not available now" "$1" || true)
  if [ "$refused" -ge "$record_asked" ] || [ $((SECONDS - record_asked_at)) -ge "$record_patience" ]; then
    echo "record" >&4
    record_asked=$((refused + 1))
    record_asked_at=$SECONDS
  fi
  return 1
}
