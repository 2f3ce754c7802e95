#!/usr/bin/env bash
# A whole session, headless, from the splash: menu -> garage -> pick a car -> play -> crash -> replay
# three times (the third replay's interstitial counted) -> back to the menu with a score under 200 ->
# statistics. The save folder then holds exactly the expected values, and a second launch on the same
# folder shows them again.
set -euo pipefail
velmora="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
save="$work/save"

# One run with real traffic: the car rolls in, traffic passes in the next lane (2 points each, the police
# car counted), then a traffic car drives into the player car and ends the run. That car turns back and
# leaves the car's trigger area after the crash, which adds nothing: the run's score is closed by then,
# so every run scores 4 and the high score is 4.
run() {
    cat <<'EOF'
seconds 3
spawn enemycar 2 0
frames 40
spawn police 2 0
frames 40
spawn enemycar @PlayerCar 0 2.3
frames 12
expect store playeralive 0
expect active GameOverPanel yes
seconds 1
EOF
}

# The statistics every launch must show after the session.
stats() {
    cat <<'EOF'
press StatsButton
expect visible StatsPanel yes
expect text gamesPlayed "4"
expect text StatsUIManager.highScore "4"
expect text totalScore "2516"
expect text carsUnlocked "1/17"
expect text TTAdsWatchedText "2"
expect text TotalityFromAdsText "0"
expect text carCrashes "4"
expect text ttlPolice "4"
expect text ttlAmblnc "0"
expect text RAccuracyText "0.00 %"
expect text totalityText "2535"
EOF
}

{
    cat <<'EOF'
# Some history from earlier play: enough for the blue car.
store stats_all_scores 2500
ads duration 0.5
load splash
expect scene splash
seconds 3
expect scene mainmenu
expect text MenuUIManager.totalityTotalText "2500"
expect sprite activeCarImage stockCarSprite

# The garage: the blue car is unlocked and picked.
press GarageButton
expect visible GaragePanel yes
expect active blueEquipButton yes
expect active luckyEquipButton no
expect store cars_unlocked 1
press blueEquipButton
expect store playercarpref 2
expect text blueCarButtonText "IN USE"
expect text stockButtonText "USE"
press GarageBackButton
expect visible PlayButton yes
expect sprite activeCarImage blueCarSprite

# Run 1.
press PlayButton
frames 1
expect scene game
expect store stats_games_played 1
frames 1
expect sprite PlayerCar blueCarSprite
EOF
    run
    cat <<'EOF'
expect text AdCounterText "AN AD WILL BE SHOWN AFTER 3 RETRIES"
press ReplayButton
frames 1
expect scene game
expect store adsreplaycount 2
expect store stats_games_played 2
EOF
    run
    cat <<'EOF'
expect text AdCounterText "AN AD WILL BE SHOWN AFTER 2 RETRIES"
press ReplayButton
frames 1
expect store adsreplaycount 1
EOF
    run
    cat <<'EOF'
expect text AdCounterText "AN AD WILL BE SHOWN ON THE NEXT RETRY"
# The third replay is due for an interstitial: counted when requested.
press ReplayButton
frames 1
expect scene game
expect store adsreplaycount 3
expect store adsWatched 1
expect ads shown 1
expect store stats_games_played 4
seconds 1
expect ads showing no
EOF
    run
    cat <<'EOF'
# Back to the menu with a score under 200: another interstitial, counted.
press GameOverMenuButton
frames 1
expect scene mainmenu
expect store adsWatched 2
expect ads shown 2
seconds 1
EOF
    stats
    echo "dump store"
} >"$work/first.scn"

{
    echo "dump store"
    cat <<'EOF'
load splash
seconds 3
expect scene mainmenu
expect text MenuUIManager.totalityTotalText "2535"
expect text highScoreText "4"
expect sprite activeCarImage blueCarSprite
EOF
    stats
    cat <<'EOF'
press StatsBackButton
press GarageButton
expect text blueCarButtonText "IN USE"
expect store cars_unlocked 1
EOF
} >"$work/second.scn"

# The store as the scenario printed it (the JSON object, without the driver's summary lines).
json() { sed -n '/^{$/,/^}$/p' "$1"; }

echo "== first launch"
status=0
"$velmora" --headless --data-dir "$save" --script "$work/first.scn" >"$work/first.out" || status=$?
cat "$work/first.out"
[ "$status" -eq 0 ] || { echo "first launch failed ($status)"; exit 1; }
json "$work/first.out" >"$work/after-first.json"

cat >"$work/expected.json" <<'EOF'
{
  "adsWatched": 2,
  "adsreplaycount": 3,
  "alltotality": 2535,
  "cars_unlocked": 1,
  "controlpreset": 0,
  "gamestarted": 1,
  "highscore": 4,
  "ingamescore": 4,
  "playeralive": 0,
  "playercarpref": 2,
  "rocketscore": 0,
  "shieldscore": 0,
  "stats_all_scores": 2516,
  "stats_car_crashes": 4,
  "stats_games_played": 4,
  "stats_police_in": 4
}
EOF
echo "== the save folder holds the expected values"
diff -u "$work/expected.json" "$work/after-first.json"

echo "== second launch on the same folder"
"$velmora" --headless --data-dir "$save" --script "$work/second.scn" >"$work/second.out" || status=$?
cat "$work/second.out"
[ "$status" -eq 0 ] || { echo "second launch failed ($status)"; exit 1; }
json "$work/second.out" >"$work/before-second.json"
diff -u "$work/expected.json" "$work/before-second.json"
echo "full session: ok"
