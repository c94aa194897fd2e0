#!/usr/bin/env bash
# Makes the pictures of the players' guide (docs/images/) and the README's
# (docs/kestrune.png) again, from the program itself: the x86_64 build run
# under Wine in a throw-away prefix and Xvfb. tests/programs/picture_scenes
# shows each window or box with the game folder and settings it needs and
# holds it; this script crops it from the screen. Run it again whenever a
# text the pictures show changes. The administrator's offer needs root (a
# read-only bind mount of the game folder); without it that picture is left
# as it was, and the script says so.
source "$(dirname "$0")/common.sh"

WORK=$BUILD/pictures
PREFIX=$WORK/wineprefix
SCENES=$BUILD/x86_64/tests/picture_scenes.exe

# scene and the picture it makes, from the top of the repository
PICTURES=(
  window docs/kestrune.png
  window-installed docs/images/fenetre-installee.png
  found-game docs/images/jeu-trouve.png
  not-configured docs/images/pas-configure.png
  kept-file docs/images/fichier-conserve.png
  game-running docs/images/jeu-ouvert.png
  administrator docs/images/administrateur.png
  mixed-pair docs/images/versions-melees.png
)

# Ends the prefix's processes and lifts any mount a failed scene left in the
# prefix (/proc/mounts writes a space as \040), deepest first.
cleanup() {
  WINEPREFIX=$PREFIX wineserver -k 2>/dev/null || true
  awk -v prefix="$PREFIX/" 'index($2, prefix) == 1 { print $2 }' /proc/mounts | sort -r |
    while read -r mounted; do umount "$(printf '%b' "$mounted")" || true; done
}

# grab_still SCENE PICTURE: crops the rectangle the scene wrote from the Wine
# desktop once two grabs in a row agree (the window painted and still).
grab_still() {
  local scene=$1 picture=$2 x y width height desktop
  local grab=$WORK/$scene.ppm last=$WORK/$scene.last.ppm
  rm -f "$grab" "$last"
  read -r x y width height <"$WORK/$scene.ready"
  desktop=$(xwininfo -root -tree | awk '/"Default - Wine desktop"/ { print $1; exit }')
  [ -n "$desktop" ] || { echo "no Wine desktop window" >&2; return 1; }
  for _ in $(seq 1 50); do
    import -window "$desktop" -crop "${width}x${height}+${x}+${y}" +repage "$grab"
    [ -f "$last" ] && cmp -s "$grab" "$last" && break
    mv "$grab" "$last"
    sleep 0.2
  done
  [ -f "$grab" ] || { echo "$scene: the window did not keep still" >&2; return 1; }
  mkdir -p "$(dirname "$picture")"
  convert "$grab" -strip -define png:exclude-chunks=date,time "$picture"
  echo "${picture#"$ROOT"/} (${width}x${height})"
}

# shoot SCENE PICTURE: runs the scene, waits (bounded) until its window is
# shown, takes its picture, then lets the scene end and waits for it.
shoot() {
  local scene=$1 picture=$ROOT/$2 ready=$WORK/$1.ready done=$WORK/$1.done status=0
  rm -f "$ready" "$done"
  wine "$SCENES" "$scene" "$(winepath -w "$ready")" "$(winepath -w "$done")" </dev/null &
  local scenePid=$!
  for _ in $(seq 1 900); do       # up to 90 s: the mixed pair's put-back waits for 5 s
    [ -s "$ready" ] && break
    kill -0 "$scenePid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$ready" ]; then
    grab_still "$scene" "$picture" || status=1
  else
    echo "$scene: its window was not shown" >&2
    status=1
  fi
  touch "$done"
  wait "$scenePid" || { echo "$scene: the scene failed" >&2; status=1; }
  return $status
}

# A French Windows, as the players': Wine takes its language (the boxes'
# buttons, the system's error texts) from the Linux locale, made here from
# glibc's own sources when the machine has no French one, for these runs
# alone.
french_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf-\?8'; then
    mkdir -p "$WORK/locale"
    localedef -i fr_FR -f UTF-8 "$WORK/locale/fr_FR.UTF-8" 2>/dev/null ||
      [ -d "$WORK/locale/fr_FR.UTF-8" ] ||
      { echo "cannot make the French locale (glibc's localedef and locales)" >&2; return 1; }
    export LOCPATH=$WORK/locale
  fi
  # This shell read LOCPATH at its start and cannot take the locale; the
  # programs it starts do.
  export LC_ALL=fr_FR.UTF-8 2>/dev/null
}

if [ "${1:-}" != --inside-x ]; then
  ensure_packages
  build x86_64 -DKESTRUNE_TESTS=ON >/dev/null
  french_locale
  export WINEPREFIX=$PREFIX
  trap cleanup EXIT
  cleanup
  echo "Preparing the Wine prefix $PREFIX"
  new_prefix "$PREFIX"
  # Wine's own fonts, which Debian's Wine leaves out of a new prefix: its
  # Tahoma for the boxes' text, and Marlett, whose letters the frame's
  # buttons are drawn with (without it, the close button shows an "r").
  cp /usr/share/wine/fonts/*.ttf "$PREFIX/drive_c/windows/Fonts/"
  xvfb-run -a -s '-screen 0 1024x768x24' bash "$0" --inside-x
  exit
fi

# Inside the X server: the prefix's display checked with the shortest
# end-to-end test, as test.sh does, then each scene in turn.
start_wine_display wine "$BUILD/x86_64/tests/gui_tests.exe" \
  --gtest_filter=GuiTest.CloseBoxEndsWithoutWriting
status=0
for ((i = 0; i < ${#PICTURES[@]}; i += 2)); do
  scene=${PICTURES[i]}
  if [ "$scene" = administrator ] && [ "$(id -u)" -ne 0 ]; then
    echo "${PICTURES[i + 1]}: left as it was (the read-only bind mount needs root)"
    continue
  fi
  shoot "$scene" "${PICTURES[i + 1]}" || status=1
done
exit $status
