#!/usr/bin/env bash
# shellcheck disable=SC2034  # the variables set for a check are read by the condition it evaluates
# A last save that fails is never reported as success: one line naming the save file and the reason,
# exit code 6, and the save already on the disk kept as it was. A save folder removed while the game
# runs is made again. Each way a save can fail: a directory planted as the temporary file, a full
# disk, a folder made read-only, a folder removed (made again, or not when something else took its name).
set -u
velmora="$1"
work="$(mktemp -d)"
pids=()
mounts=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/tools/script_checks.sh
. "$(dirname "$0")/tools/script_checks.sh"

# The value of a key in a save file, read as text (the file is KEY=VALUE lines).
saved() { grep -a "^$2=" "$1/save.dat" 2>/dev/null | cut -d= -f2; }

# Checks a failed run's output: exactly one line about it, naming the save file and `reason`.
one_line() {  # OUT FOLDER REASON WHAT
    local n line file="\"$2/save.dat\"" reason="$3"
    n="$(grep -c 'not saved' <<<"$1")"
    line="$(grep 'not saved' <<<"$1")"
    check '[ "$n" -eq 1 ]' "$4: one line says the game is not saved (got $n): $1"
    check 'grep -qF "$file" <<<"$line" && grep -qi "$reason" <<<"$line"' \
        "$4: the line names the file and the reason ($3): $1"
}

# A small tmpfs of its own (root only; CI runs as root). Prints nothing and fails when it cannot.
small_disk() {  # DIR KIB
    mkdir -p "$1"
    mount -t tmpfs -o "size=${2}k" velmora-test "$1" 2>/dev/null || return 1
    mounts+=("$1")
}

# 1. A directory planted as save.dat.tmp: every mode says so and exits 6; the old save stays.
d="$work/planted"
printf 'store marker 7\n' | "$velmora" --headless --data-dir "$d" --script - >/dev/null 2>&1
mkdir -p "$d/save.dat.tmp"
out="$(printf 'store marker 8\n' | "$velmora" --headless --data-dir "$d" --script - 2>&1)"
rc=$?
check '[ $rc -eq 6 ]' "a scenario whose last save fails exits 6 (got $rc): $out"
one_line "$out" "$d" "save.dat.tmp.*is a directory" "planted directory"
check '[ "$(saved "$d" marker)" = 7 ]' "the save before is kept: $(saved "$d" marker)"
out="$("$velmora" --headless --autoplay --seconds 2 --data-dir "$d" 2>&1)"
rc=$?
check '[ $rc -eq 6 ]' "the autopilot whose last save fails exits 6 (got $rc): $out"
one_line "$out" "$d" "save.dat.tmp.*is a directory" "planted directory, autopilot"
out="$(printf 'store marker 8\nexpect store marker 9\n' | "$velmora" --headless --data-dir "$d" --script - 2>&1)"
rc=$?
check '[ $rc -eq 6 ]' "a failed save wins over a failed expectation (got $rc): $out"
rmdir "$d/save.dat.tmp"
out="$(printf 'store marker 8\n' | "$velmora" --headless --data-dir "$d" --script - 2>&1)"
rc=$?
check '[ $rc -eq 0 ] && [ "$(saved "$d" marker)" = 8 ]' "with the directory gone it saves again ($rc): $out"

# 2. A full disk: exit 6 and one line; the save that was there is whole.
if small_disk "$work/full" 256; then
    d="$work/full/save"
    printf 'store marker 7\n' | "$velmora" --headless --data-dir "$d" --script - >/dev/null 2>&1
    head -c 1M /dev/zero >"$work/full/filler" 2>/dev/null
    out="$(printf 'store marker 8\nstore other 3\n' | "$velmora" --headless --data-dir "$d" --script - 2>&1)"
    rc=$?
    check '[ $rc -eq 6 ]' "a full disk exits 6 (got $rc): $out"
    one_line "$out" "$d" "no space" "full disk"
    check '[ "$(saved "$d" marker)" = 7 ]' "the save before is whole: $(cat "$d/save.dat")"
else
    echo "skipped: a full disk (cannot mount a small tmpfs here: not root?)"
fi

# A game that keeps writing its save (the autopilot): it ends on SIGTERM with a last save.
start_writing_game() {  # FOLDER OUTFILE
    "$velmora" --headless --autoplay --seconds 1e9 --data-dir "$1" >"$2" 2>&1 &
    game=$!
    pids+=("$game")
    wait_for "$1/save.dat"
    sleep 0.3
}

# 3. A folder made read-only while the game runs: a read-only bind mount over it, which root cannot
# write through either.
d="$work/ro"
start_writing_game "$d" "$work/ro.out"
if mount --bind "$d" "$d" 2>/dev/null && mounts+=("$d") && mount -o remount,bind,ro "$d" 2>/dev/null; then
    sleep 0.5
    kill -TERM "$game"
    wait_exit "$game"
    out="$(cat "$work/ro.out")"
    check '[ $rc -eq 6 ]' "a read-only folder exits 6 (got $rc): $out"
    one_line "$out" "$d" "read-only" "read-only folder"
    check '[ "$(head -1 "$d/save.dat")" = "VELMORA save 1" ] && [ "$(tail -1 "$d/save.dat" | cut -c1-6)" = "crc32 " ]' \
        "the save on the disk is whole: $(cat "$d/save.dat")"
    umount "$d"
else
    echo "skipped: a read-only folder (cannot bind-mount here: not root?)"
    kill -TERM "$game"
    wait_exit "$game"
fi

# 4. The save folder removed while the game runs (moved away: the name is gone at once): it is made
# again and locked again, so a second game is still refused; the folder moved away is not written.
d="$work/removed"
start_writing_game "$d" "$work/removed.out"
mv "$d" "$work/moved-away"
check 'wait_for "$d/save.dat"' "the save folder is made again"
sleep 0.3
out2="$(printf 'frames 1\n' | "$velmora" --headless --data-dir "$d" --script - 2>&1)"
rc2=$?
check '[ $rc2 -eq 3 ] && grep -q "already running" <<<"$out2"' "a second game is refused (got $rc2): $out2"
before="$(stat -c %Y.%s "$work/moved-away/save.dat")"
sleep 1.2
kill -TERM "$game"
wait_exit "$game"
out="$(cat "$work/removed.out")"
check '[ $rc -eq 0 ]' "a removed folder is made again and the game saved (got $rc): $out"
check '[ "$(saved "$d" stats_games_played)" -ge 1 ]' "the folder made again holds the save: $(ls -la "$d")"
check '[ "$(grep -c "made it again" <<<"$out")" -eq 1 ]' "one line says the folder was made again: $out"
check '[ "$(stat -c %Y.%s "$work/moved-away/save.dat")" = "$before" ]' "the folder moved away is not written"

# 5. … and when something else took its name, it cannot be made again: exit 6, the file untouched.
d="$work/taken"
start_writing_game "$d" "$work/taken.out"
mv "$d" "$work/taken-away"
echo "a file of someone else's" >"$d"
sleep 0.5
kill -TERM "$game"
wait_exit "$game"
out="$(cat "$work/taken.out")"
check '[ $rc -eq 6 ]' "a folder whose name was taken exits 6 (got $rc): $out"
one_line "$out" "$d" "cannot be made again" "folder name taken"
check '[ "$(cat "$d")" = "a file of someone else'"'"'s" ]' "the file in its place is untouched"

[ $fail -eq 0 ] && echo "save failure checks passed"
exit $fail
