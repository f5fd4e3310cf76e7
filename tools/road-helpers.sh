# What tools/demo and tools/screenshots share when they drive a road (acq-sim
# with brimlode, tallyvane on its standard input): sourced, not run.

# wait_for PID SECONDS: waits for the process; its exit code, 255 when it
# still runs then.
wait_for() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  return 255
}

# wait_line FILE TEXT SECONDS [PID]: waits for a line holding TEXT in FILE;
# with PID, only while that process runs.
wait_line() {
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    grep -qF -- "$2" "$1" && return 0
    if [ $# -ge 4 ] && ! kill -0 "$4" 2>/dev/null; then
      grep -qF -- "$2" "$1"
      return $?
    fi
    sleep 0.1
  done
  return 1
}

# record_step LOG: one step of asking tallyvane (its standard input on
# descriptor 4, its lines in LOG) for "record" until the server's "Start"
# comes back; true once it has. Tallyvane offers Record only once the
# server's settings (remote control) and the Display Settings are in and
# applied, which comes after their lines; before, it refuses, and each
# refusal is answered by asking again. record_asked counts the asks.
record_asked=0
record_step() {
  grep -qF -- "Received 'Start'" "$1" && return 0
  local refused
  refused=$(grep -cF -- "'record' is not available now" "$1" || true)
  if [ "$refused" -ge "$record_asked" ]; then
    echo "record" >&4
    record_asked=$((refused + 1))
  fi
  return 1
}
