#!/usr/bin/env bash
# The daily road's ghost in a real save folder: the day's best run is written beside the save, the next
# run of the day reads it back and shows the ghost where that run's car was, a damaged or planted file is
# one line and no ghost (the save itself untouched), and a new best replaces a planted link instead of
# writing through it.
set -u
velmora="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# shellcheck source=tests/tools/script_checks.sh
. "$(dirname "$0")/tools/script_checks.sh"
save="$dir/save"
ghost="$save/daily_ghost.dat"

# The first run of the day: to the left edge of the road, then a crash after 7 s.
first_run='daily 2026-12-26
ads ready video no
load game
set CarSpawner.gameStarted 1000
tilt -0.5
seconds 3
tilt 0
seconds 4
spawn enemycar @PlayerCar 0 2.3
frames 20
expect text DailyBestText "NEW DAILY BEST"'
out="$(printf '%s\n' "$first_run" | "$velmora" --headless --data-dir "$save" --script - 2>&1)"
check '[ $? -eq 0 ]' "first run: $out"
check '[ -f "$ghost" ]' "the ghost file is written beside the save"
check '[ "$(head -c 8 "$ghost")" = "VGHOST1" ]' "it starts with its header"
size=$(stat -c %s "$ghost" 2>/dev/null || echo 0)
# 30 samples a second of a run of about 7.3 s, 4 bytes each, and 26 bytes of header and checksum.
check '[ "$size" -gt 800 ] && [ "$size" -lt 1000 ]' "a few hundred bytes for a short run (got $size)"

# The next run of the day, steered the other way: the ghost drives the first run's way.
second_run='daily 2026-12-26
ads ready video no
load game
set CarSpawner.gameStarted 1000
expect active ghostCar yes
expect active ghostRing yes
expect active ghostTag yes
tilt 0.5
seconds 5
expect position ghostCar -2.15 -3.0025
expect position PlayerCar 2.2 -3.0025
# Its own look goes with it: the ring around it, the BEST tag just ahead of its nose.
expect position ghostRing -2.15 -3.0025
expect position ghostTag -2.15 -1.9305
expect sprite ghostRing ghostRing
expect sprite ghostTag ghostTag
seconds 3
expect active ghostCar no
expect active ghostRing no
expect active ghostTag no'
out="$(printf '%s\n' "$second_run" | "$velmora" --headless --data-dir "$save" --script - 2>&1)"
check '[ $? -eq 0 ]' "the ghost is read back and drives the best run: $out"

# A ghost beside a best of another score is not that best's run (a kill between the two writes leaves
# one a run ahead of the other): no ghost.
other_best='daily 2026-12-26
store daily_best_23 5
load game
frames 10
expect active ghostCar no
store daily_best_23 0'
out="$(printf '%s\n' "$other_best" | "$velmora" --headless --data-dir "$save" --script - 2>&1)"
check '[ $? -eq 0 ]' "a ghost of another best is not shown: $out"

# Another day has no ghost of this one.
out="$(printf 'daily 2026-12-27\nload game\nframes 10\nexpect active ghostCar no\n' |
       "$velmora" --headless --data-dir "$save" --script - 2>&1)"
check '[ $? -eq 0 ]' "another day shows no ghost: $out"

# A damaged ghost: one line naming the file, no ghost, the day's best in the save untouched.
cp "$ghost" "$dir/good.dat"
printf '\x55' | dd of="$ghost" bs=1 seek=100 conv=notrunc status=none
damaged='daily 2026-12-26
load game
frames 10
expect active ghostCar no
expect store daily_best_23 0
expect store daily_day_23 20261226'
out="$(printf '%s\n' "$damaged" | "$velmora" --headless --data-dir "$save" --script - 2>&1)"
check '[ $? -eq 0 ]' "a damaged ghost is ignored: $out"
check '[ "$(grep -c "ghost file" <<<"$out")" -eq 1 ]' "one line about it: $out"
check 'grep -q "daily_ghost.dat" <<<"$out" && grep -q "checksum mismatch" <<<"$out"' "it names the file and the fault: $out"

# A symbolic link planted under the ghost's name is not read, and a new best replaces the link itself:
# the file it points to is never written.
echo "not yours" >"$dir/elsewhere"
rm -f "$ghost"
ln -s "$dir/elsewhere" "$ghost"
better='daily 2026-12-26
ads ready video no
load game
set CarSpawner.gameStarted 1000
expect active ghostCar no
seconds 3
store rocketscore 50
spawn enemycar @PlayerCar 0 2.3
frames 20
expect text DailyBestText "NEW DAILY BEST"'
out="$(printf '%s\n' "$better" | "$velmora" --headless --data-dir "$save" --script - 2>&1)"
check '[ $? -eq 0 ]' "a run with a planted link: $out"
check 'grep -q "symbolic link" <<<"$out"' "the link is named as such: $out"
check '[ "$(cat "$dir/elsewhere")" = "not yours" ]' "the link's target is untouched"
check '[ -f "$ghost" ] && [ ! -L "$ghost" ] && [ "$(head -c 8 "$ghost")" = "VGHOST1" ]' "the new ghost replaced the link"

# A ghost that cannot be written (a folder planted as its temporary file) is a save that failed: exit 6
# and one line naming it, though the save itself, with the new best, is written; the old ghost, of a
# worse run, is never shown beside that best.
mkdir "$ghost.tmp"
out="$(printf '%s\n' "$(sed -e "s/rocketscore 50/rocketscore 60/" -e "s/ghostCar no/ghostCar yes/" <<<"$better")" | "$velmora" --headless --data-dir "$save" --script - 2>&1)"
rc=$?
check '[ $rc -eq 6 ]' "a ghost that cannot be written exits 6 (got $rc): $out"
check '[ "$(grep -c "not saved" <<<"$out")" -eq 1 ] && grep "not saved" <<<"$out" | grep -qF "\"$ghost\" beside the save file"' \
    "one line names the ghost: $out"
check 'grep -aq "^daily_best_23=60$" "$save/save.dat"' "the save holds the new best: $(cat "$save/save.dat")"
rmdir "$ghost.tmp"
out="$(printf 'daily 2026-12-26\nload game\nframes 10\nexpect active ghostCar no\n' |
       "$velmora" --headless --data-dir "$save" --script - 2>&1)"
check '[ $? -eq 0 ]' "the worse ghost is not shown beside the new best: $out"

[ $fail -eq 0 ] && echo "daily ghost: all checks passed"
exit $fail
