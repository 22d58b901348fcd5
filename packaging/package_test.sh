#!/usr/bin/env bash
# Builds the Debian package from a Release build of its own (never the
# sanitizer build), unpacks it into a temporary root and checks what it
# installs: both programs' --version, a small extraction, the desktop entry,
# the metainfo, the manual pages and the icons; then lintian, with no errors.
#   packaging/package_test.sh SOURCE_ROOT BUILD_DIR VERSION
set -euo pipefail
SOURCE_ROOT="$1"
BUILD="$2"
VERSION="$3"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/packages.txt lists its package)"
done

# Debian's hardening flags, as a package build gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$SOURCE_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARLUNE_TESTS=OFF \
  -DPARLUNE_SANITIZE=OFF "-DCMAKE_CXX_FLAGS=$CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" \
  "${launcher[@]}" >/dev/null
cmake --build "$BUILD"
rm -f "$BUILD"/parlune_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb="$(ls "$BUILD"/parlune_"$VERSION"_*.deb)"
echo "package: $deb"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"

# Dependencies come from the libraries actually linked.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "no Qt Widgets dependency in '$depends'"
grep -q 'libc6' <<<"$depends" || fail "no C library dependency in '$depends'"

# Both programs answer --version without a display, with the licence.
for program in parlune-extract parlune; do
  answer="$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/$program" --version)"
  [ "$(head -n 1 <<<"$answer")" = "$program $VERSION" ] || fail "$program --version: $answer"
  grep -q 'GPL-3.0-or-later' <<<"$answer" || fail "$program --version names no licence"
done
grep -q '^License: GPL-3+' "$usr/share/doc/parlune/copyright" || fail "copyright file names no licence"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$usr/share/metainfo/org.parlune.Parlune.metainfo.xml" || fail "metainfo names no licence"

# A small extraction with the installed batch command.
mkdir "$work/out"
printf '%s\r\n' \
  'From alice@example.org Mon Jan  2 10:00:00 2023' 'From: Alice <alice@example.org>' \
  'Subject: Lunch' 'Date: Mon, 2 Jan 2023 10:00:00 +0000' '' 'See you at noon.' '' \
  'From bob@example.org Tue Jan  3 11:00:00 2023' 'From: Bob <bob@example.org>' \
  'Subject: Minutes' 'Date: Tue, 3 Jan 2023 11:00:00 +0000' '' 'Attached below.' '' >"$work/box.mbx"
XDG_CONFIG_HOME="$work/config" "$usr/bin/parlune-extract" --no-progress -d "$work/out" \
  "$work/box.mbx" >"$work/status.txt" || fail "extraction ended with status $?"
grep -q '^Finished Extraction, processed 1 mailbox(es) on ' "$work/status.txt" ||
  fail "no closing status line: $(cat "$work/status.txt")"
files="$(find "$work/out" -type f | wc -l)"
[ "$files" -eq 2 ] || fail "$files message files instead of 2"
grep -rqs 'See you at noon.' "$work/out" || fail "the first message's text is not in the output"
[ ! -e "$work/config" ] || fail "the extraction wrote settings"

# The desktop files, the manual pages and the icons.
desktop_entry="$usr/share/applications/org.parlune.Parlune.desktop"
desktop-file-validate "$desktop_entry" || fail "desktop entry"
grep -qx 'Exec=parlune' "$desktop_entry" || fail "the desktop entry does not start parlune"
appstreamcli validate --no-net "$usr/share/metainfo/org.parlune.Parlune.metainfo.xml" >/dev/null ||
  fail "AppStream metainfo"
for page in parlune parlune-extract; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man page $page: $warnings"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/$page.1.gz" 2>/dev/null)"
  for section in OPTIONS 'EXIT STATUS' EXAMPLES; do
    grep -q "^$section" <<<"$text" || fail "man page $page has no $section section"
  done
  # Every option that the program's --help names is described.
  for option in $("$usr/bin/$page" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
    grep -qw -- "$option" <<<"$text" || fail "man page $page does not describe $option"
  done
done
[ -f "$usr/share/icons/hicolor/scalable/apps/parlune.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/parlune.png"
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG at $png"
done

# lintian: any error fails; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package test passed"
