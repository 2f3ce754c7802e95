#!/usr/bin/env bash
# shellcheck disable=SC2034  # the variables set for a check are read by the condition it evaluates
# The save folder as a player meets it: values survive a restart, a damaged file is reported in one
# line and kept aside (the backup takes over), a second game on the same folder is refused, and the
# scratch folders of killed games are the only ones ever removed.
set -u
velmora="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# shellcheck source=tests/tools/script_checks.sh
. "$(dirname "$0")/tools/script_checks.sh"

# 1. A value written by one run is there in the next.
printf 'store highscore 77\nstore stats_games_played 3\n' | "$velmora" --headless --data-dir "$dir/save" --script - >/dev/null
check '[ $? -eq 0 ]' "first run"
printf 'expect store highscore 77\nstore highscore 78\n' | "$velmora" --headless --data-dir "$dir/save" --script - >/dev/null
check '[ $? -eq 0 ]' "value survives a restart"
check '[ -f "$dir/save/save.bak" ]' "the previous good file is kept as a backup"

# 2. A damaged file: one clear line naming it, kept aside, the backup (the run before) takes over.
printf 'garbage\x00\x01' > "$dir/save/save.dat"
out="$(printf 'expect store highscore 77\nexpect store stats_games_played 3\n' |
       "$velmora" --headless --data-dir "$dir/save" --script - 2>&1)"
check '[ $? -eq 0 ]' "starts from the backup: $out"
check 'grep -q "save.dat" <<<"$out" && grep -qi "damaged" <<<"$out"' "reports the damaged file: $out"
check '[ "$(grep -ci damaged <<<"$out")" -eq 1 ]' "one line about it"
check 'ls "$dir/save" | grep -q "save.dat.damaged-"' "keeps the damaged file aside"
check 'grep -q garbage "$dir"/save/save.dat.damaged-*' "the damaged file is kept as it was"

# 3. One running game owns the folder; a second one says so and exits non-zero. The owner here holds
# the folder's lock the way a running game does (flock on its lock file), for a fixed time.
flock -n "$dir/save/velmora.lock" -c 'sleep 4' &
owner=$!
sleep 0.5
out="$(printf 'frames 1\n' | "$velmora" --headless --data-dir "$dir/save" --script - 2>&1)"
code=$?
check '[ $code -eq 3 ]' "second game exits 3 (got $code)"
check 'grep -qi "already running" <<<"$out"' "second game says why: $out"
kill $owner 2>/dev/null; wait $owner 2>/dev/null
check '[ -f "$dir/save/save.dat" ]' "the save file is untouched by the refused game"

# 3b. Removing the lock file of a running game does not let a second one in.
"$velmora" --headless --autoplay --seconds 1e9 --data-dir "$dir/owned" >/dev/null 2>&1 &
owner=$!
for _ in $(seq 100); do [ -f "$dir/owned/save.dat" ] && break; sleep 0.1; done
rm -f "$dir/owned/velmora.lock"
out="$(printf 'frames 1\n' | "$velmora" --headless --data-dir "$dir/owned" --script - 2>&1)"
code=$?
check '[ $code -eq 3 ] && grep -qi "already running" <<<"$out"' "a second game after rm of the lock is refused ($code): $out"
kill $owner 2>/dev/null; wait $owner 2>/dev/null

# 4. A bad command line and a bad script line are named.
out="$("$velmora" --headless --frobnicate 2>&1)"
check '[ $? -eq 2 ] && grep -q -- "--frobnicate" <<<"$out"' "unknown option named: $out"
out="$(printf 'frames 1\nfrobnicate 3\n' | "$velmora" --headless --script - 2>&1)"
check '[ $? -eq 2 ] && grep -q ":2:" <<<"$out"' "bad script line named with its number: $out"

# 5. A bad settings.ini never stops the game: one line naming the file and line (escape sequences in
# it are shown escaped, never sent to the terminal), and the rest of the file still applies.
mkdir -p "$dir/ini"
printf 'ads.gameId=7654321\n\033]0;owned\007\033[2J\n' > "$dir/ini/settings.ini"
out="$(printf 'load mainmenu\nexpect value AdManager.gameId "7654321"\n' |
       "$velmora" --headless --data-dir "$dir/ini" --script - 2>&1)"
code=$?
check '[ $code -eq 0 ]' "a malformed setting line does not stop the game (got $code): $out"
check 'grep -q "settings.ini\" line 2: expected KEY=VALUE" <<<"$out"' "names the file and line: $out"
esc=$'\033'
check '[[ "$out" != *"$esc"* ]]' "no raw escape character reaches the terminal"
rm "$dir/ini/settings.ini"; mkdir "$dir/ini/settings.ini"
out="$(printf 'load mainmenu\nexpect value AdManager.gameId "1234567"\n' |
       "$velmora" --headless --data-dir "$dir/ini" --script - 2>&1)"
code=$?
check '[ $code -eq 0 ] && grep -q "is a folder, not a file" <<<"$out"' "settings.ini as a folder is named ($code): $out"

# 6. A headless run given no folder removes only what killed games left behind: a folder of the user's
# with a scratch-like name, and a --data-dir folder, stay whatever their age.
tmp="$dir/tmp"
mkdir -p "$tmp/velmora-photos"
echo x > "$tmp/velmora-photos/a.jpg"
TMPDIR="$tmp" "$velmora" --headless --autoplay --seconds 5 --data-dir "$tmp/velmora-backup" >/dev/null
TMPDIR="$tmp" "$velmora" --headless --autoplay --seconds 1000000 >/dev/null &
killed=$!
for _ in $(seq 50); do [ -n "$(ls "$tmp"/velmora-*/velmora-scratch 2>/dev/null)" ] && break; sleep 0.1; done
sleep 0.3
kill -9 $killed; wait $killed 2>/dev/null
left="$(ls -d "$tmp"/velmora-*/velmora-scratch 2>/dev/null)"
check '[ -n "$left" ]' "a killed game leaves its marked scratch folder"
touch -d '1 hour ago' "$tmp"/velmora-*
TMPDIR="$tmp" "$velmora" --headless --autoplay --seconds 1 >/dev/null
check '[ -f "$tmp/velmora-photos/a.jpg" ]' "a user's folder named like a scratch folder stays"
check '[ -f "$tmp/velmora-backup/save.dat" ]' "a --data-dir folder stays"
check '[ -n "$left" ] && [ ! -e "$(dirname "$left")" ]' "the killed game's scratch folder is removed"
check '[ "$(ls "$tmp")" = "$(printf "velmora-backup\nvelmora-photos")" ]' "nothing else is left: $(ls "$tmp")"

[ $fail -eq 0 ] && echo "save folder checks passed"
exit $fail
