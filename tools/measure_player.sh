#!/usr/bin/env bash
# Measures the desktop player in a virtual display (Xvfb): the CPU it uses (percent of one core), its
# resident memory and how many frames it presents a second, in three states:
#   menu    the main menu, untouched (pixel-identical for the whole sample)
#   hidden  the same window unmapped, as when minimized (needs xdotool; skipped without it)
#   replay  a scenario played in the window: runs with traffic, replayed after each crash (scripted
#           frames of 1/60 s, each shown for its time)
#   played  the autopilot playing through the player's own loop (--autopilot), paced as a person's game
#           is: what a played run costs
# Presents are counted by a small library preloaded into the player, so any build can be measured.
#
# CPU is the process's own CPU time (user + system) over the sample's wall time, so other work on the
# machine changes it little; with REPEAT=N the whole measurement runs N times and the medians follow.
#
# Each line ends with the budget its figures are held to (the played run's CPU has a tighter one at
# 1080x1920, the size of a phone's screen, where the software path composes four times the pixels).
#
# Usage: tools/measure_player.sh [VELMORA]     (default: build/release/velmora)
# Environment: RUN_SECONDS (length of each run, default 120), WINDOW (default 540x960), REPEAT (default 1),
#   RENDER (sets SDL_RENDER_DRIVER, e.g. software; default: the player's own choice),
#   SDL_AUDIODRIVER (default dummy, so that sound is loaded and mixed as with a sound card).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# budget NAME: what the figures of the line NAME are held to, at the window size $WINDOW.
budget() {
    case "$1" in
    menu) echo "budget: CPU <= 1 %, RSS <= 70 MB" ;;
    hidden) echo "budget: CPU near nothing" ;;
    played)
        if [ "${WINDOW:-540x960}" = 1080x1920 ]; then
            echo "budget: CPU <= 8 %, RSS <= 80 MB"
        else
            echo "budget: CPU <= 40 %, RSS <= 80 MB"
        fi
        ;;
    *) echo "budget: CPU <= 40 %, RSS <= 80 MB" ;;
    esac
}

if [ "${1:-}" = "--inside" ]; then
    shift
    velmora="$1" work="$2"
    hz="$(getconf CLK_TCK)"
    cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
    rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }
    presents() { od -An -tu8 "$1" 2>/dev/null | tr -d ' ' || echo 0; }
    now() { date +%s.%N; }
    # sample NAME PID COUNTER SECONDS: prints one line of figures over the next SECONDS.
    sample() {
        local name="$1" pid="$2" counter="$3" secs="$4"
        local c0 p0 t0 c1 p1 t1
        c0="$(cpu_ticks "$pid")" p0="$(presents "$counter")" t0="$(now)"
        sleep "$secs"
        c1="$(cpu_ticks "$pid")" p1="$(presents "$counter")" t1="$(now)"
        awk -v n="$name" -v c0="$c0" -v c1="$c1" -v p0="${p0:-0}" -v p1="${p1:-0}" -v t0="$t0" -v t1="$t1" \
            -v hz="$hz" -v rss="$(rss_mb "$pid")" -v budget="$(budget "$name")" 'BEGIN {
                d = t1 - t0
                printf "%-7s CPU %6.1f %% of a core   RSS %6.1f MB   %9.1f presents/s   (%.0f s)   %s\n",
                       n, (c1 - c0) / hz / d * 100, rss, (p1 - p0) / d, d, budget }'
    }
    export VELMORA_PRESENTS_FILE LD_PRELOAD="$work/present_counter.so"
    size="${WINDOW:-540x960}"

    # The menu, then the same window hidden.
    VELMORA_PRESENTS_FILE="$work/menu.count"
    "$velmora" --windowed "$size" --data-dir "$work/data" >"$work/menu.log" 2>&1 &
    pid=$!
    sleep 8  # the splash, then the menu settles
    kill -0 "$pid" 2>/dev/null || { echo "the player did not start: $(cat "$work/menu.log")"; exit 1; }
    # Without its sprites and sounds the figures would say nothing (a player copied away from them).
    if grep -q "no assets folder" "$work/menu.log"; then
        kill -TERM "$pid" 2>/dev/null || true
        echo "not measured: $(grep -m1 "no assets folder" "$work/menu.log")"
        exit 1
    fi
    sample menu "$pid" "$VELMORA_PRESENTS_FILE" 10
    if command -v xdotool >/dev/null; then
        wins="$(xdotool search --pid "$pid" 2>/dev/null || true)"
        for w in $wins; do xdotool windowunmap "$w" 2>/dev/null || true; done
        sleep 1
        sample hidden "$pid" "$VELMORA_PRESENTS_FILE" 5
        for w in $wins; do xdotool windowmap "$w" 2>/dev/null || true; done
    else
        echo "hidden  skipped (no xdotool)"
    fi
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    # A run: replayed after every crash (the button is ignored while it is hidden), no ads ready.
    run="${RUN_SECONDS:-120}"
    {
        echo "ads ready video no"
        echo "ads ready rewardedVideo no"
        echo "load splash"
        echo "seconds 4"
        echo "load game"
        for ((i = 0; i < run / 5 + 4; ++i)); do
            echo "seconds 5"
            echo "press ReplayButton"
        done
    } >"$work/run.scn"
    VELMORA_PRESENTS_FILE="$work/run.count"
    "$velmora" --windowed "$size" --script "$work/run.scn" >"$work/run.log" 2>&1 &
    pid=$!
    sleep 14  # the splash and the first 10 s of the run
    kill -0 "$pid" 2>/dev/null || { echo "the player did not start: $(cat "$work/run.log")"; exit 1; }
    sample replay "$pid" "$VELMORA_PRESENTS_FILE" $((run - 10))
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    # A played run: the same game in the interactive loop, the autopilot at the controls.
    VELMORA_PRESENTS_FILE="$work/played.count"
    "$velmora" --windowed "$size" --autopilot --data-dir "$work/played" >"$work/played.log" 2>&1 &
    pid=$!
    sleep 14
    kill -0 "$pid" 2>/dev/null || { echo "the player did not start: $(cat "$work/played.log")"; exit 1; }
    sample played "$pid" "$VELMORA_PRESENTS_FILE" $((run - 10))
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit 0
fi

velmora="$(realpath "${1:-$root/build/release/velmora}")"
[ -x "$velmora" ] || { echo "no player at $velmora (build it first)"; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (tools/deps.sh installs xvfb)"; exit 2; }
if ! command -v xdotool >/dev/null; then
    # Hides the window for the "hidden" figures.
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends xdotool >/dev/null 2>&1 ||
        echo "xdotool could not be installed; the hidden figures are skipped"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O2 -o "$work/present_counter.so" "$root/tools/measure/present_counter.c" -ldl
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
[ -n "${RENDER:-}" ] && export SDL_RENDER_DRIVER="$RENDER"
echo "player: $velmora  window ${WINDOW:-540x960}  renderer ${RENDER:-default}  audio $SDL_AUDIODRIVER"
repeat="${REPEAT:-1}"
for ((i = 1; i <= repeat; ++i)); do
    WINDOW="${WINDOW:-540x960}" xvfb-run -a -s "-screen 0 1280x2000x24" bash "$0" --inside "$velmora" "$work" |
        tee -a "$work/all.txt"
done
if [ "$repeat" -gt 1 ]; then
    echo "medians of $repeat:"
    # Lines: NAME CPU x % of a core RSS y MB z presents/s (t s)
    awk -v menu="$(budget menu)" -v hidden="$(budget hidden)" -v replay="$(budget replay)" -v played="$(budget played)" '
        function median(list,   n, a, i, j, t) {
            n = split(list, a, " ")
            for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        $2 == "CPU" { if (!($1 in cpu)) order[++k] = $1; cpu[$1] = cpu[$1] " " $3; rss[$1] = rss[$1] " " $9; fps[$1] = fps[$1] " " $11 }
        END {
            for (i = 1; i <= k; ++i) { n = order[i]
                b = n == "menu" ? menu : n == "hidden" ? hidden : n == "played" ? played : replay
                printf "%-7s CPU %6.1f %% of a core   RSS %6.1f MB   %9.1f presents/s   %s\n", n, median(cpu[n]), median(rss[n]), median(fps[n]), b }
        }' "$work/all.txt"
fi
