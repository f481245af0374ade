#!/bin/bash
# Checkout race on a PostgreSQL server: RACERS drivers settle BILLS bills each on one
# database at once; the verifier then checks for duplicate bill and points numbers and
# that stock, balances and points match the committed bills to the fen.
#   checkout_race_pg.sh DRIVER RACERS BILLS [SOCKET_DIR]
# Without SOCKET_DIR a throwaway server is started (scripts/pg-test-server.sh) and stopped.
set -u
driver=$1 racers=${2:-4} bills=${3:-500} socket=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
own_server=""
cleanup() {
    [ -n "$own_server" ] && "$here/../scripts/pg-test-server.sh" stop "$own_server" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
if [ -z "$socket" ]; then
    own_server=/tmp/lensora-race-$$
    "$here/../scripts/pg-test-server.sh" start "$own_server" >/dev/null || exit 1
    socket=$own_server
fi
db=lensora_race_$$
psql -h "$socket" -U lensora -d postgres -qc "CREATE DATABASE $db" || { echo "cannot create database $db"; exit 1; }
dropdb() { psql -h "$socket" -U lensora -d postgres -qc "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1; }
trap 'dropdb; cleanup' EXIT
mkdir -p "$work/race"
printf '[Database]\nDriver=QPSQL\nHost=%s\nPort=5432\nName=%s\nUser=lensora\nPassword=\n' "$socket" "$db" >"$work/race/System.ini"

echo "== $racers drivers, $bills bills each, one PostgreSQL database"
"$driver" init "$work/race" || exit 1
pids=()
for ((i = 1; i <= racers; i++)); do
    "$driver" post "$work/race" "$bills" $((i * 101)) >"$work/race$i.log" 2>"$work/race$i.err" &
    pids+=($!)
done
start=$(date +%s.%N)
rc=0
for p in "${pids[@]}"; do wait "$p" || rc=1; done
end=$(date +%s.%N)
if [[ $rc -ne 0 ]]; then echo "a driver failed"; tail -3 "$work"/race*.log "$work"/race*.err; exit 1; fi
n=$(cat "$work"/race*.log | grep -c '^OK')
if [[ $n -ne $((racers * bills)) ]]; then echo "only $n of $((racers * bills)) bills reported"; exit 1; fi
awk -v n="$n" -v a="$start" -v b="$end" 'BEGIN { printf "%d bills in %.1f s\n", n, b - a }'
"$driver" verify "$work/race" "$work"/race*.log || exit 1
echo "PostgreSQL checkout race passed"
