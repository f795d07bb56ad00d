#!/usr/bin/env bash
# tools/balance on a small grid: one line per combination in the CSV, each carrying what the run
# flew with, the finish distance of its level, and a PNG plot; bad arguments are refused.
set -euo pipefail
tool=$1 game=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$tool" --out "$out/grid" --game "$game" --levels 1,2 --vehicles CarRed,TruckBlue --cars 0,15 --slings 0,10 --jobs 4 \
  >"$out/log" 2>&1 || { cat "$out/log"; fail "the tool failed"; }
csv="$out/grid/balance.csv"
[ "$(head -1 "$csv")" = "vehicle,level,carLevel,slingLevel,steer,distance,finishAt,coins,payout,finished" ] ||
  fail "header: $(head -1 "$csv")"
[ "$(tail -n +2 "$csv" | wc -l)" -eq 32 ] || fail "expected 2 vehicles x 2 levels x 2 x 2 x 2 steering = 32 runs"
# Every combination once, as asked.
combos=$(tail -n +2 "$csv" | cut -d, -f1-5 | sort -u | wc -l)
[ "$combos" -eq 32 ] || fail "expected 32 distinct combinations, got $combos"
tail -n +2 "$csv" | awk -F, '
  $1 != "CarRed" && $1 != "TruckBlue" { print "vehicle " $1; bad = 1 }
  $2 != 1 && $2 != 2 { print "level " $2; bad = 1 }
  $3 != 0 && $3 != 15 { print "car level " $3; bad = 1 }
  $4 != 0 && $4 != 10 { print "slingshot level " $4; bad = 1 }
  $5 != "none" && $5 != "finish" { print "steering " $5; bad = 1 }
  !($6 > 10) { print "distance " $6; bad = 1 }
  !($7 > 50) { print "finish distance " $7; bad = 1 }
  $10 != 0 && $10 != 1 { print "finished " $10; bad = 1 }
  { finish[$2] = finish[$2] == "" ? $7 : finish[$2]; if (finish[$2] != $7) { print "two finish distances on level " $2; bad = 1 } }
  END { exit bad }' || fail "bad values in the CSV"
grep -q "32 runs (0 incomplete)" "$out/log" || { cat "$out/log"; fail "the summary line"; }
png="$out/grid/balance.png"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "balance.png is not a PNG"
[ "$(stat -c %s "$png")" -gt 10000 ] || fail "balance.png is nearly empty"

for args in "" "--out $out/x --jobs 0" "--out $out/x --levels" "--out $out/x --bogus 1"; do
  if "$tool" $args --game "$game" >/dev/null 2>&1; then fail "accepted: $args"; fi
done
echo "1 passed, 0 failed"
