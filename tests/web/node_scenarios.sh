#!/usr/bin/env bash
# The browser build is the same game: its Node build (build/web-node/velmora.js) plays every scenario
# with the native build's results (exit status and everything printed on standard output), and the
# autopilot plays the same runs from the same seed and on the same day's road.
#   tests/web/node_scenarios.sh NATIVE_VELMORA NODE_VELMORA_JS SOURCE_DIR
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: tests/web/node_scenarios.sh NATIVE_VELMORA NODE_VELMORA_JS SOURCE_DIR" >&2; exit 2; }
# Both games run from a scratch folder, so the paths are made absolute first.
native="$(realpath "$1")" js="$(realpath "$2")" src="$(realpath "$3")"
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
node_run() { node --no-experimental-fetch --stack-size=4000 "$js" "$@"; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pass=0 fail=0

# Runs every scenario with both builds, a few at a time.
run_one() {
  local scn="$1" name
  name="$(basename "$scn" .scn)"
  (cd "$work" && "$native" --headless --script "$scn" >"$work/$name.native.out" 2>"$work/$name.native.err"
   echo $? >"$work/$name.native.rc")
  (cd "$work" && node_run --headless --script "$scn" >"$work/$name.node.out" 2>"$work/$name.node.err"
   echo $? >"$work/$name.node.rc")
}
export -f run_one node_run
export native js work
# With them, the runs of tests/display_rates.sh: a road fed as displays of several rates and an uneven
# one (each must also equal its road at 60 Hz, below).
bash "$src/tests/display_rates.sh" --write "$work/rates"
scenarios=("$src"/tests/scenarios/*.scn "$work"/rates/*.scn)
printf '%s\0' "${scenarios[@]}" | xargs -0 -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {}

for scn in "${scenarios[@]}"; do
  name="$(basename "$scn" .scn)"
  n_rc="$(cat "$work/$name.native.rc")" w_rc="$(cat "$work/$name.node.rc")"
  if [ "$n_rc" = "$w_rc" ] && cmp -s "$work/$name.native.out" "$work/$name.node.out" &&
     [ -s "$work/$name.node.out" ]; then
    echo "ok   $name: $(tail -n 1 "$work/$name.node.out")"
    pass=$((pass + 1))
  else
    echo "FAIL $name: native exit $n_rc, node exit $w_rc"
    diff "$work/$name.native.out" "$work/$name.node.out" | head -n 20
    tail -n 5 "$work/$name.node.err"
    fail=$((fail + 1))
  fi
done

# Every display gives the browser build the same road as 60 Hz does, to the byte.
for out in "$work"/display_*.node.out; do
  name="$(basename "$out" .node.out)" road="$(basename "$out" .node.out | cut -d_ -f1-2)"
  if cmp -s "$out" "$work/${road}_60.node.out"; then
    pass=$((pass + 1))
  else
    echo "FAIL $name differs from ${road}_60 in the Node build"
    fail=$((fail + 1))
  fi
done

# The autopilot: the same runs (the summary line's wall-clock and memory figures differ by nature), on
# a seeded ordinary road and on the road of a day.
autopilot_same() {
  (cd "$work" && "$native" --headless --autoplay "$@" >"$work/ap.native" 2>&1)
  (cd "$work" && node_run --headless --autoplay "$@" >"$work/ap.node" 2>&1)
  grep '^run ' "$work/ap.native" >"$work/ap.native.runs"
  grep '^run ' "$work/ap.node" >"$work/ap.node.runs"
  if [ -s "$work/ap.native.runs" ] && cmp -s "$work/ap.native.runs" "$work/ap.node.runs"; then
    echo "ok   autoplay $*: $(wc -l <"$work/ap.node.runs") identical runs"
    pass=$((pass + 1))
  else
    echo "FAIL autoplay $* differs:"
    diff "$work/ap.native" "$work/ap.node" | head -n 20
    fail=$((fail + 1))
  fi
}
autopilot_same --seconds 120 --seed 7
autopilot_same --seconds 120 --daily 2026-12-26
autopilot_same --seconds 60 --daily 2026-12-26 --display-hz 144

# Proofs made natively verify under Node to the score the native run gave (the same verified line).
proofs_verify() {
  local day="$1" preset="$2" checked=0 score code native_says node_says
  (cd "$work" && "$native" --headless --autoplay --daily "$day" --preset "$preset" --seconds 600 --runs 2 \
    >"$work/proofs.native" 2>&1)
  while read -r score code; do
    native_says="$(cd "$work" && "$native" --verify "$code" 2>&1)"
    node_says="$(cd "$work" && node_run --verify "$code" 2>&1)"
    if [ "$node_says" = "$native_says" ] && [[ "$node_says" == "verified: VELMORA DAILY $day · $score ("* ]]; then
      checked=$((checked + 1))
    else
      echo "FAIL a native proof of $day (preset $preset, score $score) under Node: ${node_says:0:200} (native: ${native_says:0:200})"
      fail=$((fail + 1))
      return
    fi
  done < <(awk '/^run [0-9]+: score/ {s=$4; sub(",", "", s)} /^proof / {print s, $2}' "$work/proofs.native")
  if [ "$checked" -gt 0 ]; then
    echo "ok   proofs of $day (preset $preset): $checked native runs verify under Node to their scores"
    pass=$((pass + 1))
  else
    echo "FAIL no proof of $day (preset $preset) to verify: $(head -c 300 "$work/proofs.native")"
    fail=$((fail + 1))
  fi
}
proofs_verify 2026-12-26 0
proofs_verify 2027-01-05 1
echo "web node: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
