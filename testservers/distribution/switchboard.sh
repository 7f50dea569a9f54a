#!/usr/bin/env bash
# Lets a test under Wine set the distribution servers up the way each case
# needs: the test writes a request into STATE_DIR/request, the switchboard
# (re)starts nginx accordingly and answers with the same text in
# STATE_DIR/answer. The files served are a private copy in STATE_DIR/served
# that the test may change; a tinyproxy on a free loopback port is started
# beside them, its port in STATE_DIR/proxy.port. No server runs until the
# first request: other tests of the same ctest run must find the servers'
# port closed. With --upload, the HTTPS server that receives the installer's
# crash reports (testservers/upload/upload_server.py) runs beside them from
# the start, its files in STATE_DIR/upload.
#
#   switchboard.sh start STATE_DIR DISTRIBUTION_DIR --port N [--upload ADDRESS PORT]
#   switchboard.sh stop STATE_DIR
# Requests: "both", "primary", "fallback", "none", "slow BYTES_PER_SECOND".
set -euo pipefail

here=$(dirname "$(realpath "$0")")
source "$here/../../scripts/process_control.sh"
usage() { echo "usage: $0 start STATE_DIR DISTRIBUTION_DIR --port N [--upload ADDRESS PORT] | stop STATE_DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
state=$(realpath -m "$2")


serve() {
  local request=$1
  local nginx_state="$state/nginx"
  local servers=("$here/distribution.sh" start "$nginx_state" "$state/served" --port "$(cat "$state/servers.port")")
  case "$request" in
    both) "${servers[@]}" ;;
    primary | fallback) "${servers[@]}" --only "$request" ;;
    none) "$here/distribution.sh" stop "$nginx_state" ;;
    slow\ *) "${servers[@]}" --rate "${request#slow }" ;;
    *) echo "unknown request: $request" >&2; return 1 ;;
  esac
}

# The loop that answers the test's requests; it ends with its parent's stop.
answer_requests() {
  while true; do
    if [ -f "$state/request" ]; then
      local request
      request=$(tr -d '\r\n' <"$state/request")
      rm -f "$state/request"
      if serve "$request" >>"$state/switchboard.log" 2>&1; then
        printf '%s' "$request" >"$state/answer.tmp"
      else
        printf 'failed %s' "$request" >"$state/answer.tmp"
      fi
      mv "$state/answer.tmp" "$state/answer"
    fi
    sleep 0.05
  done
}

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

start_proxy() {
  local port
  port=$(free_port)
  cat >"$state/tinyproxy.conf" <<CONF
Port $port
Listen 127.0.0.1
Timeout 60
LogFile "$state/tinyproxy.log"
LogLevel Connect
PidFile "$state/tinyproxy.pid"
MaxClients 10
Allow 127.0.0.1
ViaProxyName "switchboard"
CONF
  rm -f "$state/tinyproxy.pid"
  tinyproxy -c "$state/tinyproxy.conf"
  for _ in $(seq 50); do [ -s "$state/tinyproxy.pid" ] && break; sleep 0.1; done
  [ -s "$state/tinyproxy.pid" ] || { echo "tinyproxy did not start" >&2; exit 1; }
  printf '%s' "$port" >"$state/proxy.port"
}

# start_upload ADDRESS PORT: a new authority and certificate each time, so
# nothing of an earlier run is trusted.
start_upload() {
  local address=$1 port=$2
  rm -rf "$state/upload"
  mkdir -p "$state/upload"
  /usr/bin/python3 "$here/../upload/upload_server.py" "$address" "$port" "$state/upload" \
    </dev/null >"$state/upload.log" 2>&1 &
  echo $! >"$state/upload.pid"
  for _ in $(seq 100); do
    if python3 -c 'import socket, sys; socket.create_connection((sys.argv[1], int(sys.argv[2])), 0.2).close()' \
      "$address" "$port" 2>/dev/null; then
      return 0
    fi
    kill -0 "$(cat "$state/upload.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "the upload server did not start (see $state/upload.log)" >&2
  exit 1
}

start() {
  [ $# -ge 3 ] && [ "$2" = --port ] || usage
  local distribution
  distribution=$(realpath "$1")
  local port=$3
  shift 3
  local upload=()
  if [ $# -gt 0 ]; then
    [ $# -eq 3 ] && [ "$1" = --upload ] || usage
    upload=("$2" "$3")
  fi
  stop
  mkdir -p "$state"
  printf '%s' "$port" >"$state/servers.port"
  rm -rf "$state/served"
  cp -r "$distribution" "$state/served"
  rm -f "$state/request" "$state/answer" "$state/tinyproxy.log"
  start_proxy
  [ ${#upload[@]} -eq 0 ] || start_upload "${upload[@]}"
  answer_requests </dev/null >/dev/null 2>&1 &
  echo $! >"$state/switchboard.pid"
}

stop() {
  stop_pid_file "$state/switchboard.pid"
  stop_pid_file "$state/tinyproxy.pid"
  stop_pid_file "$state/upload.pid"
  "$here/distribution.sh" stop "$state/nginx"
}

case "$1" in
  start) shift 2; start "$@" ;;
  stop) stop ;;
  *) usage ;;
esac
