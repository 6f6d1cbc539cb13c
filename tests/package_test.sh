#!/usr/bin/env bash
# Builds the Debian package with CPack, checks its name, dependencies and
# files, unpacks it into a scratch root (dpkg-deb -x) and runs the unpacked
# program there: its version, a scan and a report with the resources it finds
# under that root's usr/share/quarrion, writing nothing but its outputs and
# the files below $XDG_DATA_HOME.
#
#   tests/package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || fail "cpack failed: $(cat "$work/cpack.log")"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/package/quarrion_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb among: $(ls "$work/package")"

# Dependencies are those dpkg-shlibdeps finds in the program.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libsqlite3-0 libpq5 libqt6core6 libqt6widgets6 libqt6charts6 libpugixml1v5 libxlsxwriter4; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quarrion usr/share/quarrion/001.dat usr/share/quarrion/busy.gif usr/share/quarrion/quarrion.html \
         usr/share/applications/quarrion.desktop usr/share/icons/hicolor/scalable/apps/quarrion.svg \
         usr/share/metainfo/org.quarrion.Quarrion.metainfo.xml usr/share/man/man1/quarrion.1.gz \
         usr/share/bash-completion/completions/quarrion \
         usr/lib/systemd/user/quarrion-scan@.service usr/lib/systemd/user/quarrion-scan@.timer; do
  [ -f "$root/$f" ] || fail "the package has no /$f"
done
unexpected=$(cd "$root" && find . -type f | grep -v '^\./usr/\(bin/quarrion\|lib/systemd/user/quarrion-scan@\.\(service\|timer\)\|share/\(quarrion\|applications\|icons\|metainfo\|man\|bash-completion\)/\)' || true)
[ -z "$unexpected" ] || fail "the package holds more: $unexpected"
desktop-file-validate "$root/usr/share/applications/quarrion.desktop" || fail "invalid desktop file"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.quarrion.Quarrion.metainfo.xml" >"$work/appstream.log" ||
  fail "invalid AppStream file: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.quarrion.Quarrion.metainfo.xml" ||
  fail "the AppStream file names another release"
zcat "$root/usr/share/man/man1/quarrion.1.gz" | groff -man -ww -z 2>&1 | { ! grep .; } || fail "the manual page warns"
bash -c "source '$root/usr/share/bash-completion/completions/quarrion' && complete -p quarrion" >/dev/null ||
  fail "the completion defines no completion of quarrion"

# The unpacked program, run by whoever runs this test (root in CI, who could
# write into usr/bin), with no home named: it must write below XDG_DATA_HOME.
program=$root/usr/bin/quarrion
data=$work/data
mkdir -p "$work/tree/sub" "$work/home" "$work/out"
printf 'hello' >"$work/tree/sub/a.txt"
printf '0123456789' >"$work/tree/b.txt"
touch "$work/before"
sleep 1
run() {
  env -u QUARRION_HOME -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_DATA_HOME="$data" \
    "$program" "$@"
}
[ "$(run --version)" = "Quarrion $version" ] || fail "--version says $(run --version)"
run scan "$work/tree" --db "$work/out/scan.db" >"$work/out/scan.log" 2>&1 || fail "the scan failed: $(cat "$work/out/scan.log")"
run report html --db "$work/out/scan.db" -o "$work/out/report.html" 2>"$work/out/report.log" ||
  fail "the report failed: $(cat "$work/out/report.log")"
grep -q "b.txt\|sub/" "$work/out/report.html" || fail "the report shows nothing of the tree"
[ "$(run ls --db "$work/out/scan.db" --bytes -n 1 | sed -n 2p | awk '{print $1}')" = 10 ] || fail "ls lists wrong sizes"
# A failure the error log records, in the data home.
if run report csv --db "$work/out/scan.db" -o "$work/out" 2>/dev/null; then fail "a report over a folder succeeded"; fi
[ -f "$data/quarrion/errorLog.txt" ] || fail "no error log in $data/quarrion"

written=$(cd "$work" && find . -newer before -type f | grep -v '^\./\(out\|data/quarrion\)/' || true)
[ -z "$written" ] || fail "the program wrote outside its outputs and XDG_DATA_HOME: $written"
echo "$(basename "$deb") built, unpacked and run in $root"
