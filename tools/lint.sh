#!/usr/bin/env bash
# The source gates of the test command, each installing what it needs (tools/deps.sh; ESLint from the
# pinned tools/lint/package-lock.json):
#   format  every C++ file of the repo against .clang-format (clang-format-14 --dry-run -Werror)
#   shell   shellcheck at warning level over the scripts in tools/ and tests/
#   js      ESLint over the page's scripts in web/
#   tools/lint.sh [format|shell|js]...   (no argument: all three)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/deps.sh" || exit 1
cd "$root" || exit 1
gates=("$@")
[ ${#gates[@]} -eq 0 ] && gates=(format shell js)

# The repo's own files: what git tracks (or would) when this is a checkout, else what is on disk
# (build/ and node_modules/ left out). Only files that are there: a deletion not yet committed is not.
files() {
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    local f
    git -C "$root" ls-files -z --cached --others --exclude-standard -- "$@" |
      while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done
  else
    local args=() p
    for p in "$@"; do args+=(-o -path "./$p"); done
    find . \( -path ./build -o -name node_modules \) -prune -o \( -false "${args[@]}" \) -type f -print0
  fi
}

format_gate() {
  local list
  list="$(files '*.cpp' '*.h' '*.c' | tr '\0' '\n' | grep -c .)"
  if files '*.cpp' '*.h' '*.c' | xargs -0 -r clang-format-14 --dry-run -Werror; then
    echo "lint format: $list files match .clang-format"
  else
    echo "lint format: the files above differ from .clang-format (clang-format-14 -i FILE fixes them)"
    return 1
  fi
}

shell_gate() {
  if files 'tools/*.sh' 'tests/*.sh' '.ci/run' | xargs -0 -r shellcheck -S warning; then
    echo "lint shell: no shellcheck warning in tools/ and tests/"
  else
    echo "lint shell: shellcheck warnings above"
    return 1
  fi
}

js_gate() {
  local dir="$root/tools/lint" sum
  # Debian's nodejs comes without npm; some other builds of it bring their own.
  if ! command -v npm >/dev/null; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "lint js: installing Debian's nodejs and npm"
    { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
      --no-install-recommends nodejs npm; } >/dev/null || {
      echo "lint js: cannot install nodejs and npm from Debian; ESLint cannot run"
      return 1
    }
  fi
  sum="$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)"
  if [ "$(cat "$dir/node_modules/.velmora-lock" 2>/dev/null)" != "$sum" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) || {
      echo "lint js: npm ci failed in tools/lint; ESLint cannot run"
      return 1
    }
    echo "$sum" >"$dir/node_modules/.velmora-lock"
  fi
  local eslint=("$dir/node_modules/.bin/eslint" --config "$dir/eslint.config.js" --max-warnings 0) ok=0
  local f
  while IFS= read -r -d '' f; do
    # The service worker is a template: its list of files is filled in at build time.
    sed 's/@SHELL@/[]/' "$f" | "${eslint[@]}" --stdin --stdin-filename "$f" || ok=1
  done < <(files 'web/*.js')
  if [ $ok -eq 0 ]; then echo "lint js: ESLint finds nothing in web/"; else echo "lint js: ESLint errors above"; fi
  return $ok
}

status=0
for g in "${gates[@]}"; do
  case "$g" in
  format) format_gate || status=1 ;;
  shell) shell_gate || status=1 ;;
  js) js_gate || status=1 ;;
  *)
    echo "lint: unknown gate '$g' (format, shell or js)" >&2
    exit 2
    ;;
  esac
done
exit $status
