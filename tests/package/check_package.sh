#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a build tree, as `cpack -G DEB` does for a user, and
# checks it: what it installs (and nothing more), its dependencies, the desktop entry and
# AppStream metadata as the desktop's own validators see them, the icon sizes, the manual
# page, and that the installed command runs from the unpacked tree.
#
#   check_package.sh BUILD_DIR
set -euo pipefail

build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "check_package: $*" >&2
    failures=$((failures + 1))
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "check_package: cpack failed" >&2
    exit 1
fi
deb="$(find "$work/out" -maxdepth 1 -name 'quellor-text_*.deb' | head -n 1)"
if [ -z "$deb" ]; then
    echo "check_package: cpack made no quellor-text_*.deb" >&2
    exit 1
fi
echo "package: $(basename "$deb")"

# Every file, and only these.
dpkg-deb -c "$deb" | awk '{ path = $6; if ($7 == "->") path = path " -> " $8; print path }' \
    | sed 's|^\./||' | grep -v '/$' | sort >"$work/contents"
expected=(
    "usr/bin/Quellor_Text"
    "usr/bin/quellor-text -> Quellor_Text"
    "usr/share/applications/quellor-text.desktop"
    "usr/share/icons/hicolor/scalable/apps/quellor-text.svg"
    "usr/share/metainfo/io.github.halvark.QuellorText.metainfo.xml"
    "usr/share/man/man1/quellor-text.1.gz"
    "usr/share/man/man1/Quellor_Text.1.gz"
    "usr/share/doc/quellor-text/copyright"
)
sizes=(16 22 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/quellor-text.png")
done
for path in "${expected[@]}"; do
    grep -qxF "$path" "$work/contents" || fail "missing: $path"
done
grep -qE '^usr/lib/quellor-text/libquellor_text_app\.so\.[0-9]+\.[0-9]+\.[0-9]+$' "$work/contents" \
    || fail "missing: the library in usr/lib/quellor-text"
grep -qE '^usr/lib/quellor-text/libquellor_text_app\.so\.[0-9]+ -> ' "$work/contents" \
    || fail "missing: the library's soname link"
while IFS= read -r path; do
    case "$path" in
    usr/lib/quellor-text/libquellor_text_app.so.*) ;;
    *)
        printf '%s\n' "${expected[@]}" | grep -qxF "$path" || fail "unexpected: $path"
        ;;
    esac
done <"$work/contents"

# Dependencies: from the binaries, plus what Qt and QtKeychain load at run time.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6sql6 \
    libqt6svg6 libqt6keychain1 libxcb1 libxcb-xtest0 libsecret-1-0 \
    libqt6sql6-sqlite qt6-qpa-plugins; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = "quellor-text" ] || fail "wrong package name"

dpkg-deb -x "$deb" "$work/root"
root="$work/root"

desktop-file-validate "$root/usr/share/applications/quellor-text.desktop" \
    || fail "desktop-file-validate rejects the desktop entry"
if ! appstreamcli validate --no-net --explain \
    "$root/usr/share/metainfo/io.github.halvark.QuellorText.metainfo.xml" >"$work/appstream.log" 2>&1; then
    cat "$work/appstream.log" >&2
    fail "appstreamcli rejects the metadata"
fi
grep -q 'version="'"$(dpkg-deb -f "$deb" Version | sed 's/-.*//')"'"' \
    "$root/usr/share/metainfo/io.github.halvark.QuellorText.metainfo.xml" \
    || fail "the metadata's release is not the package's version"

# Each PNG is the size its folder says (the width and height of the IHDR chunk).
for size in "${sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/quellor-text.png"
    [ -f "$png" ] || continue
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
    height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] \
        || fail "the ${size}x${size} icon is ${width}x${height}"
done

gzip -t "$root/usr/share/man/man1/quellor-text.1.gz" || fail "the manual page is not gzip"
zcat "$root/usr/share/man/man1/quellor-text.1.gz" | grep -q '^\.TH QUELLOR-TEXT 1' \
    || fail "the manual page has no title line"
[ "$(zcat "$root/usr/share/man/man1/Quellor_Text.1.gz")" = ".so man1/quellor-text.1" ] \
    || fail "Quellor_Text(1) does not point to quellor-text(1)"

# The command runs from the unpacked tree with its own library, without a display.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
mkdir -p "$HOME"
found="$(ldd "$root/usr/bin/Quellor_Text" | awk '/libquellor_text_app/ { print $3 }')"
[ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$root"/usr/lib/quellor-text/libquellor_text_app.so.*.*.*)" ] \
    || fail "the program does not find its library in its own folder: ${found:-none}"
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quellor-text" --version)"
grep -q "$(dpkg-deb -f "$deb" Version)" <<<"$version" || fail "--version says: $version"
result="$(printf 'get user profile' | env -u DISPLAY "$root/usr/bin/quellor-text" transform case.snake)"
[ "$result" = "get_user_profile" ] || fail "transform case.snake gave: $result"

if [ "$failures" -gt 0 ]; then
    echo "check_package: $failures problem(s) with $(basename "$deb")" >&2
    exit 1
fi
echo "check_package: $(wc -l <"$work/contents") files, every check passed"
