#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what the desktop and the
# installed program need: the program, its resources in share/quarrion (found
# from bin/ without any help), the .desktop file and the icon.
#
#   tests/install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quarrion share/quarrion/001.dat share/quarrion/busy.gif share/quarrion/quarrion.html \
         share/quarrion/quarrion.svg share/applications/quarrion.desktop \
         share/icons/hicolor/scalable/apps/quarrion.svg share/man/man1/quarrion.1.gz \
         share/bash-completion/completions/quarrion share/metainfo/org.quarrion.Quarrion.metainfo.xml \
         lib/systemd/user/quarrion-scan@.service lib/systemd/user/quarrion-scan@.timer; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/quarrion" ] || fail "bin/quarrion is not executable"

desktop=$prefix/share/applications/quarrion.desktop
grep -qx 'Type=Application' "$desktop" || fail "the desktop file is no application entry"
grep -qx 'Exec=quarrion %f' "$desktop" || fail "the desktop file does not start quarrion on a folder"
grep -qx 'Icon=quarrion' "$desktop" || fail "the desktop file does not name the icon"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "invalid desktop file"; fi
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/quarrion.svg" || fail "the icon is no SVG"

# The scheduled scan: the service runs a history-only scan of the instance's
# folder, the timer runs it daily and is enabled for the user's timers.
units=$prefix/lib/systemd/user
grep -qx 'ExecStart=quarrion --quiet scan %f --history-only' "$units/quarrion-scan@.service" ||
  fail "the service does not scan its folder for the history"
grep -qx 'OnCalendar=daily' "$units/quarrion-scan@.timer" || fail "the timer is not daily"
grep -qx 'WantedBy=timers.target' "$units/quarrion-scan@.timer" || fail "the timer cannot be enabled"
if command -v systemd-analyze >/dev/null; then
  instance=$(systemd-escape --path /srv/data)
  cp "$units/quarrion-scan@.service" "$work/quarrion-scan@$instance.service"
  cp "$units/quarrion-scan@.timer" "$work/quarrion-scan@$instance.timer"
  # Offline, as system units; that the program is not in systemd's own
  # search path here is no fault of the units.
  verified=$(cd "$work" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no \
             "./quarrion-scan@$instance.timer" "./quarrion-scan@$instance.service" 2>&1 |
             grep -v 'Command quarrion is not executable' || true)
  [ -z "$verified" ] || fail "the units do not verify: $verified"
fi

# The installed program finds its template in share/quarrion: a scan works.
mkdir -p "$work/tree/sub" "$work/home"
printf 'hello' > "$work/tree/sub/a.txt"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QUARRION_HOME="$work/home" \
  "$prefix/bin/quarrion" scan "$work/tree" --db "$work/scan.db" >/dev/null 2>"$work/err" ||
  fail "the installed program could not scan: $(cat "$work/err")"
[ -s "$work/scan.db" ] || fail "the installed program wrote no scan database"
echo "installed and working in $prefix"
