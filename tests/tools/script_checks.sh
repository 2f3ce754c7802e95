#!/usr/bin/env bash
# shellcheck disable=SC2034  # fail and rc are read by the scripts that source this
# What the test scripts share: a check that records a failure, and waits that hold however loaded the
# machine is. Sourced by the scripts in tests/; they report `fail` at the end.
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

# Waits (up to a minute) until the glob in $1 matches a file.
wait_for() {
    for _ in $(seq 600); do
        compgen -G "$1" >/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Waits (up to a minute) for child $1 to end and sets rc to its exit code (137 when it would not end).
wait_exit() {
    running() { [ -e "/proc/$1" ] && [ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" != Z ]; }
    for _ in $(seq 600); do
        running "$1" || break
        sleep 0.1
    done
    running "$1" && kill -KILL "$1" 2>/dev/null
    wait "$1"
    rc=$?
}
