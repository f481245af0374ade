#!/usr/bin/env bash
# A throwaway PostgreSQL server for the test suite and the benchmarks.
#
#   pg-test-server.sh start DIR   initdb + pg_ctl start in DIR (data in DIR/data, log in
#                                 DIR/server.log), Unix socket in DIR only, no TCP port
#   pg-test-server.sh stop DIR    stops the server and removes DIR
#   pg-test-server.sh env DIR     prints the settings the tests read (LENSORA_TEST_*)
#
# Run as root, the server runs as the unprivileged "postgres" user (PostgreSQL refuses
# to run as root); DIR is handed to that user. The superuser of the throwaway cluster is
# "lensora" with trust authentication on the socket: nothing but this machine's users can
# reach a socket in DIR, and everything in it is thrown away. fsync is off: a crash loses
# nothing that matters here. PG_TEST_SHARED_BUFFERS sets the server's page cache
# (default 128MB; the benchmarks give their million-row shops 1GB).
# Any failure exits non-zero with the reason on stderr (the test fixture fails with it).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop|env DIR" >&2; exit 2; }

PGBIN=${PGBIN:-/usr/lib/postgresql/15/bin}
SUPERUSER=lensora
PORT=5432

fail() { echo "pg-test-server: $*" >&2; exit 1; }

# Runs a server program as the user that owns the cluster.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    command -v runuser >/dev/null || fail "runuser is missing (util-linux)"
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

case "$cmd" in
start)
  [ -x "$PGBIN/initdb" ] || fail "$PGBIN/initdb not found: install the Debian packages postgresql and postgresql-contrib (make setup)"
  [ -f /usr/share/postgresql/15/extension/citext.control ] || fail "extension citext missing: install postgresql-contrib"
  [ -f /usr/share/postgresql/15/extension/pg_trgm.control ] || fail "extension pg_trgm missing: install postgresql-contrib"
  # The socket path must fit in 107 bytes.
  [ ${#dir} -le 80 ] || fail "socket folder path too long (${#dir} > 80 characters): $dir"
  # A server left behind by an interrupted run goes first.
  stop_server
  rm -rf "$dir"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || fail "no 'postgres' system user to run the server as (install the postgresql package)"
    chown postgres: "$dir"
    # Every folder above DIR must let the server user through.
    as_owner test -w "$dir" || fail "user postgres cannot write $dir (a folder above it is closed to other users)"
  fi
  chmod 700 "$dir"
  as_owner "$PGBIN/initdb" -D "$dir/data" -U "$SUPERUSER" --auth=trust -E UTF8 --locale=C \
      >"$dir/initdb.log" 2>&1 || fail "initdb failed: $(tail -n 5 "$dir/initdb.log")"
  opts="-c listen_addresses='' -c unix_socket_directories='$dir' -c port=$PORT -c fsync=off"
  opts="$opts -c synchronous_commit=off -c full_page_writes=off -c max_connections=200"
  buffers=${PG_TEST_SHARED_BUFFERS:-128MB}
  [[ "$buffers" =~ ^[0-9]+[kMG]B$ ]] || fail "PG_TEST_SHARED_BUFFERS must be a size such as 1GB: $buffers"
  opts="$opts -c shared_buffers=$buffers -c unix_socket_permissions=0700"
  if ! as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -o "$opts" -w -t 60 start >/dev/null 2>&1; then
    fail "server did not start: $(tail -n 5 "$dir/server.log" 2>/dev/null)"
  fi
  # The socket is the owner's only; root (running the tests) passes anyway.
  echo "PostgreSQL test server running, socket folder $dir"
  ;;
stop)
  stop_server
  rm -rf "$dir"
  ;;
env)
  echo "LENSORA_TEST_ENGINE=QPSQL"
  echo "LENSORA_TEST_PGHOST=$dir"
  echo "LENSORA_TEST_PGPORT=$PORT"
  echo "LENSORA_TEST_PGUSER=$SUPERUSER"
  ;;
*)
  echo "usage: $0 start|stop|env DIR" >&2
  exit 2
  ;;
esac
