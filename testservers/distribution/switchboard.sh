#!/usr/bin/env bash
# Lets a test under Wine set the distribution servers up the way each case
# needs: the test writes a request into STATE_DIR/request, the switchboard
# (re)starts nginx accordingly and answers with the same text in
# STATE_DIR/answer. The files served are a private copy in STATE_DIR/served
# that the test may change; a tinyproxy on a free loopback port is started
# beside them, its port in STATE_DIR/proxy.port. No server runs until the
# first request: other tests of the same ctest run must find the servers'
# port closed.
#
#   switchboard.sh start STATE_DIR DISTRIBUTION_DIR --port N
#   switchboard.sh stop STATE_DIR
# Requests: "both", "primary", "fallback", "none", "slow BYTES_PER_SECOND".
set -euo pipefail

here=$(dirname "$(realpath "$0")")
source "$here/../../scripts/process_control.sh"
usage() { echo "usage: $0 start STATE_DIR DISTRIBUTION_DIR --port N | stop STATE_DIR" >&2; exit 2; }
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

start() {
  [ $# -eq 3 ] && [ "$2" = --port ] || usage
  local distribution
  distribution=$(realpath "$1")
  stop
  mkdir -p "$state"
  printf '%s' "$3" >"$state/servers.port"
  rm -rf "$state/served"
  cp -r "$distribution" "$state/served"
  rm -f "$state/request" "$state/answer" "$state/tinyproxy.log"
  start_proxy
  answer_requests </dev/null >/dev/null 2>&1 &
  echo $! >"$state/switchboard.pid"
}

stop() {
  stop_pid_file "$state/switchboard.pid"
  stop_pid_file "$state/tinyproxy.pid"
  "$here/distribution.sh" stop "$state/nginx"
}

case "$1" in
  start) shift 2; start "$@" ;;
  stop) stop ;;
  *) usage ;;
esac
