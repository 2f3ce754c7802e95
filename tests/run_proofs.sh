#!/usr/bin/env bash
# Every daily run the autopilot finishes, on several days, seeds and ways of steering, prints its proof,
# and --verify replays each to the score its run line gave (from the code itself, a share line, a file
# or standard input). A code with any character changed is refused as damaged, never verified.
set -u
velmora="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# The player's own save folder is one of this test's (--verify keeps verified runs on its board once it
# holds a save).
export XDG_DATA_HOME="$dir/xdg" HOME="$dir/home"
# shellcheck source=tests/tools/script_checks.sh
. "$(dirname "$0")/tools/script_checks.sh"

verified=0
for day in 2026-12-26 2027-01-05 2030-02-28; do
    for preset in 0 1 2; do
        for seed in 1 7; do
            out="$("$velmora" --headless --autoplay --daily "$day" --preset "$preset" --seed "$seed" \
                --seconds 1200 --runs 2 2>&1)"
            check '[ $? -eq 0 ]' "autoplay $day preset $preset seed $seed: $out"
            # Each finished run's line, then its proof.
            while read -r score code; do
                got="$("$velmora" --verify "$code" 2>&1)"
                rc=$?
                check '[ $rc -eq 0 ] && [ "$got" = "verified: VELMORA DAILY $day · $score (${got##*(}" ]' \
                    "$day preset $preset seed $seed: the run of $score verifies (rc $rc: ${got:0:200})"
                verified=$((verified + 1))
                printf '%s\n' "$code" >"$dir/last.code"
            done < <(printf '%s\n' "$out" | awk '/^run [0-9]+: score/ {s=$4; sub(",", "", s)} /^proof / {print s, $2}')
        done
    done
done
check '[ $verified -ge 18 ]' "every day, preset and seed finished runs with proofs ($verified verified)"

code="$(cat "$dir/last.code")"
score="$("$velmora" --verify "$code" | sed 's/.*· \([0-9-]*\) .*/\1/')"
for form in "VELMORA DAILY 2030-02-28 · $score https://play.velmora.example/#run=$code" "  $code  "; do
    got="$("$velmora" --verify "$form" 2>&1)"
    check '[ $? -eq 0 ]' "a share line or a padded code verifies: ${got:0:200}"
done
printf '%s\n' "$code" >"$dir/code.txt"
got="$("$velmora" --verify "$dir/code.txt" 2>&1)"
check '[ $? -eq 0 ]' "a file holding the code verifies: ${got:0:200}"
got="$(printf '%s' "$code" | "$velmora" --verify - 2>&1)"
check '[ $? -eq 0 ]' "standard input verifies: ${got:0:200}"

# A verified code joins the board of the save folder given (once), and one the player's own folder holds
# a save in; a code that fails joins nothing.
board="$dir/board"
mkdir -p "$board"
got="$("$velmora" --verify "$code" --data-dir "$board" 2>&1)"
check '[ $? -eq 0 ] && [ "$(printf "%s\n" "$got" | tail -n1)" = "kept on the board of 2030-02-28 in $board" ] && [ -s "$board/daily_board.dat" ]' \
    "a verified code joins the folder's board: ${got:0:300}"
got="$("$velmora" --verify "VELMORA DAILY · https://x.example/#run=$code" --data-dir "$board" 2>&1)"
check '[ $? -eq 0 ] && [ "$(printf "%s\n" "$got" | tail -n1)" = "already on the board of 2030-02-28 in $board" ]' \
    "the same run in a link is on the board already: ${got:0:300}"
before="$(cksum <"$board/daily_board.dat")"
got="$("$velmora" --verify "${code:0:20}" --data-dir "$board" 2>&1)"
check '[ $? -eq 2 ] && [ "$(cksum <"$board/daily_board.dat")" = "$before" ]' "a damaged code leaves the board as it was ($before): ${got:0:200}"
own="$("$velmora" --headless --autoplay --seconds 1 --data-dir "$dir/own" 2>&1)"
mkdir -p "$XDG_DATA_HOME/velmora/velmora"
cp "$dir/own/save.dat" "$XDG_DATA_HOME/velmora/velmora/"
got="$("$velmora" --verify "$code" 2>&1)"
check '[ $? -eq 0 ] && [ -s "$XDG_DATA_HOME/velmora/velmora/daily_board.dat" ]' \
    "the player's own folder, holding a save, keeps the run on its board: ${got:0:300} (${own:0:100})"

# Any one character changed: damaged (2), one line, never a verified run.
len=${#code}
for i in 0 1 2 5 9 17 33 65 129 $((len / 2)) $((len - 7)) $((len - 2)) $((len - 1)); do
    [ "$i" -lt "$len" ] || continue
    c="${code:$i:1}"
    r=$([ "$c" = A ] && echo B || echo A)
    got="$("$velmora" --verify "${code:0:$i}$r${code:$((i + 1))}" 2>&1)"
    rc=$?
    check '[ $rc -eq 2 ] && [ "$(printf "%s\n" "$got" | wc -l)" -eq 1 ]' "character $i changed: refused as damaged (rc $rc: ${got:0:200})"
done
got="$("$velmora" --verify "" 2>&1)"
check '[ $? -eq 2 ]' "an empty code is refused: $got"
head -c 300000 /dev/urandom | base64 -w0 >"$dir/junk"
got="$("$velmora" --verify "$dir/junk" 2>&1)"
check '[ $? -eq 2 ] && [ ${#got} -lt 300 ]' "a large junk file is one short line: ${got:0:300}"

[ $fail -eq 0 ] && echo "run proofs: all checks passed ($verified runs verified)"
exit $fail
