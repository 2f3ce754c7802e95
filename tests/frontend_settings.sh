#!/usr/bin/env bash
# The ad service's game identifier and the social-page link are settings: built-in defaults, the save
# folder's settings.ini, or --set on the command line. A wrong identifier falls back to the default with
# one clear line; a link that is not a plain https:// address is never opened.
set -euo pipefail
velmora="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "== defaults"
"$velmora" --headless --script - <<'EOF'
load mainmenu
expect value AdManager.gameId "1234567"
press SocialPageButton
expect value Application.lastOpenedLink "https://www.facebook.com/VelmoraGame"
EOF

echo "== settings.ini in the save folder"
mkdir -p "$work/a"
printf '# test settings\nads.gameId=7654321\nsocial.link=https://example.org/velmora\n' >"$work/a/settings.ini"
"$velmora" --headless --data-dir "$work/a" --script - <<'EOF'
load mainmenu
expect value AdManager.gameId "7654321"
press SocialPageButton
expect value Application.lastOpenedLink "https://example.org/velmora"
EOF

echo "== --set on the command line"
"$velmora" --headless --set ads.gameId=1112223 --set social.link=https://example.com/page --script - <<'EOF'
load mainmenu
expect value AdManager.gameId "1112223"
press SocialPageButton
expect value Application.lastOpenedLink "https://example.com/page"
EOF

echo "== SETTINGS keeps reduced motion and vibration in settings.ini, beside the player's own lines"
mkdir -p "$work/k"
printf '# mine\nads.gameId=7654321\n' >"$work/k/settings.ini"
"$velmora" --headless --data-dir "$work/k" --script - <<'EOF'
load mainmenu
press SettingsButton
expect visible reducedMotionToggleCheckmark no
expect visible vibrationToggleCheckmark yes
press reducedMotionToggle
press vibrationToggle
EOF
grep -qx '# mine' "$work/k/settings.ini"
grep -qx 'ads.gameId=7654321' "$work/k/settings.ini"
grep -qx 'motion.reduced=1' "$work/k/settings.ini"
grep -qx 'haptics.vibration=0' "$work/k/settings.ini"
"$velmora" --headless --data-dir "$work/k" --script - <<'EOF'
load mainmenu
expect value AdManager.gameId "7654321"
press SettingsButton
expect visible reducedMotionToggleCheckmark yes
expect visible vibrationToggleCheckmark no
press vibrationToggle
EOF
grep -qx 'haptics.vibration=1' "$work/k/settings.ini"
[ "$(grep -c '^haptics.vibration=' "$work/k/settings.ini")" = 1 ]

echo "== a settings.ini that is a link is never written through"
mkdir -p "$work/l"
printf 'precious\n' >"$work/elsewhere.txt"
ln -s "$work/elsewhere.txt" "$work/l/settings.ini"
"$velmora" --headless --data-dir "$work/l" --script - <<'EOF'
load mainmenu
press SettingsButton
press vibrationToggle
expect visible vibrationToggleCheckmark no
EOF
[ "$(cat "$work/elsewhere.txt")" = precious ]
[ -L "$work/l/settings.ini" ]

echo "== a vibration setting that is neither 0 nor 1"
"$velmora" --headless --set haptics.vibration=maybe --script - <<'EOF'
expect log "velmora: setting haptics.vibration is \"maybe\", neither 0 nor 1; the game vibrates as usual"
load mainmenu
press SettingsButton
expect visible vibrationToggleCheckmark yes
EOF

echo "== wrong values"
for link in "http://example.com/page" "file:///etc/passwd" "javascript:alert(1)" "https://example.com/a b" \
    "https://example.com/\`touch x\`" "; rm -rf /"; do
    for id in 12ab 123456 12345678 ""; do
        "$velmora" --headless --set "ads.gameId=$id" --set "social.link=$link" --script - <<'EOF'
load mainmenu
expect value AdManager.gameId "1234567"
expect log "velmora: setting ads.gameId must be seven decimal digits; using 1234567"
press SocialPageButton
expect value Application.lastOpenedLink ""
expect log "velmora: setting social.link is not a plain https:// address; the social page was not opened"
EOF
    done
done
echo "frontend settings: ok"
