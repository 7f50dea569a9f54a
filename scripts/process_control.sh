# Sourced by the scripts that start helper processes (Wine sessions, nginx,
# tinyproxy, the switchboard): they stop what they started by its PID file,
# never by name, since other sessions' servers may run on the same machine.

# stop_pid_file FILE: asks the process named in FILE to end, waits up to
# 5 seconds for it, then kills it; removes FILE. Nothing to do without FILE.
stop_pid_file() {
  local file=$1
  [ -f "$file" ] || return 0
  local pid
  pid=$(cat "$file")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}
