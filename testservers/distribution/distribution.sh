#!/usr/bin/env bash
# The two distribution servers of the demo and the end-to-end tests: nginx on
# loopback, the primary on 127.0.0.1 and the fallback on 127.0.0.2, both on
# the port the build names (HV_SERVER_PORT), serving the files under a
# distribution folder (ravel/install/GDS32.DLL, ravel/update/helvin26.zip, ...).
#
#   distribution.sh start STATE_DIR DISTRIBUTION_DIR --port N [OPTIONS]
#       --only primary|fallback   start one server only (the other is down)
#       --rate BYTES_PER_SECOND    slow every response down (nginx limit_rate)
#   distribution.sh stop STATE_DIR
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../../scripts/process_control.sh"

usage() { echo "usage: $0 start STATE_DIR DISTRIBUTION_DIR --port N [--only primary|fallback] [--rate N] | stop STATE_DIR" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
state=$(realpath -m "$2")

# TERM is nginx's fast shutdown: a graceful one would wait for idle
# keep-alive connections.
stop() { stop_pid_file "$state/nginx.pid"; }

start() {
  [ $# -ge 1 ] || usage
  local root only="" rate=0 port=""
  root=$(realpath "$1")
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --only) only=$2; shift 2 ;;
      --rate) rate=$2; shift 2 ;;
      --port) port=$2; shift 2 ;;
      *) usage ;;
    esac
  done
  [ -n "$port" ] || usage
  stop
  mkdir -p "$state/logs" "$state/temp"
  local servers=""
  for role in primary fallback; do
    [ -z "$only" ] || [ "$only" = "$role" ] || continue
    local address=127.0.0.1
    [ "$role" = fallback ] && address=127.0.0.2
    servers+="
    server {
        listen $address:$port;
        server_name $role;
        root $root;
        access_log $state/logs/$role.access.log;
        limit_rate $rate;
        location / { autoindex off; }
    }"
  done
  cat >"$state/nginx.conf" <<CONF
worker_processes 1;
pid $state/nginx.pid;
error_log $state/logs/error.log warn;
events { worker_connections 64; }
http {
    types { application/zip zip; application/octet-stream dll exe; }
    default_type application/octet-stream;
    client_body_temp_path $state/temp;
    proxy_temp_path $state/temp;
    fastcgi_temp_path $state/temp;
    uwsgi_temp_path $state/temp;
    scgi_temp_path $state/temp;
    sendfile on;
    keepalive_timeout 15;
    $servers
}
CONF
  nginx -p "$state" -c "$state/nginx.conf" -e "$state/logs/error.log"
  for _ in $(seq 50); do [ -s "$state/nginx.pid" ] && return 0; sleep 0.1; done
  echo "nginx did not start (see $state/logs/error.log)" >&2
  exit 1
}

case "$action" in
  start) shift 2; start "$@" ;;
  stop) stop ;;
  *) usage ;;
esac
