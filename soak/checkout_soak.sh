#!/bin/bash
# Checkout reliability: posting drivers killed with SIGKILL at random moments, then two
# drivers racing on one database; the verifier checks the database after each part.
#   checkout_soak.sh DRIVER TRIALS BILLS_PER_RACER
set -u
driver=$1 trials=${2:-200} bills=${3:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

echo "== $trials kill -9 trials"
"$driver" init "$work/kill" || exit 1
for ((i = 1; i <= trials; i++)); do
    "$driver" post "$work/kill" 1000000 "$i" >>"$work/kill.log" 2>>"$work/kill.err" &
    pid=$!
    # 20 ms … 400 ms: mid-transaction, mid-commit or between bills.
    sleep "0.$(printf '%03d' $((20 + RANDOM % 380)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
"$driver" verify "$work/kill" "$work/kill.log" --max-unreported "$trials" || { cat "$work/kill.err" | tail -5; exit 1; }

echo "== two drivers, $bills bills each, one database"
"$driver" init "$work/race" || exit 1
"$driver" post "$work/race" "$bills" 101 >"$work/race1.log" 2>"$work/race1.err" &
a=$!
"$driver" post "$work/race" "$bills" 202 >"$work/race2.log" 2>"$work/race2.err" &
b=$!
wait $a; ra=$?
wait $b; rb=$?
if [[ $ra -ne 0 || $rb -ne 0 ]]; then
    echo "a driver failed: $ra $rb"; tail -3 "$work"/race*.log "$work"/race*.err; exit 1
fi
n=$(grep -c '^OK' "$work/race1.log" "$work/race2.log" | awk -F: '{s += $2} END {print s}')
if [[ $n -ne $((2 * bills)) ]]; then echo "only $n of $((2 * bills)) bills reported"; exit 1; fi
"$driver" verify "$work/race" "$work/race1.log" "$work/race2.log" || exit 1
echo "checkout soak passed"
