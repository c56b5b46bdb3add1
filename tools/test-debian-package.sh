#!/usr/bin/env bash
# The Debian package, tested where nothing of the build is: makes the .deb
# with CPack in BUILD (default build/release, which must be built), installs
# it with apt into a clean Debian 12 tree made by debootstrap (its packages
# from the machine's own Debian archive; the tree is cached in
# build/debian12/root and its apt state reset before each run), and there
# converts the bundled sample cross with cube2latlon-convert, reads its
# manual page and uninstalls the package. Needs root (debootstrap, chroot).
# Usage: tools/test-debian-package.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cache=build/debian12
root=$cache/root
fail() { echo "test-debian-package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root, for debootstrap and chroot"
[ -x "$build/convert/cube2latlon-convert" ] || fail "$build is not built"
source tools/install-deps.sh
install_deps build package

# The machine's Debian archive: the first deb entry whose URI ends in debian.
archive() {
    awk 'BEGIN { RS = ""; FS = "\n" }
         /(^|\n)Types:([^\n]* )?deb( |\n|$)/ {
             for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, a, " "); print a[2] }
         }' /etc/apt/sources.list.d/*.sources 2>/dev/null
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }' \
        /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
}
mirror=$(archive | grep -E 'debian/?$' | head -n 1 || true)
[ -n "$mirror" ] || fail "no Debian archive in /etc/apt/sources.list*"

echo "== The package (cpack in $build)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/cube2latlon_*.deb)
dpkg-deb --field "$deb" Package Version Depends

if [ ! -f "$root/.complete" ]; then
    echo "== A clean Debian 12 tree (debootstrap from $mirror, cached in $root)"
    rm -rf "$root"
    mkdir -p "$cache"
    debootstrap --variant=minbase bookworm "$root.part" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        fail "debootstrap failed: see $cache/debootstrap.log"
    mv "$root.part" "$root"
    touch "$root/.complete"
fi

in_tree() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive "$@"
}
# The package and what it brought with it go, so the next run starts clean.
cleanup() {
    in_tree apt-get purge -y -qq --autoremove cube2latlon >/dev/null 2>&1 || true
    rm -rf "$root/tmp/c2l"
}
trap cleanup EXIT
cleanup  # a run stopped halfway leaves the package in
mkdir -p "$root/tmp/c2l"
cp "$deb" "$root/tmp/c2l/cube2latlon.deb"
cp docs/sample-cross.jpg "$root/tmp/c2l/sample-cross.jpg"
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "== apt-get install in the tree"
in_tree apt-get update -qq
in_tree apt-get install -y -qq --no-install-recommends /tmp/c2l/cube2latlon.deb \
    >"$cache/apt-install.log" 2>&1 || { cat "$cache/apt-install.log"; fail "apt-get install failed"; }
in_tree cube2latlon-convert --version
in_tree cube2latlon-convert /tmp/c2l/sample-cross.jpg /tmp/c2l/pano.png --width 1024 \
    --filter bilinear
in_tree cube2latlon-convert --to c6x1 /tmp/c2l/pano.png /tmp/c2l/strip.png --face-size 128
# The panorama: a PNG of 1024 x 512 (its IHDR's width and height).
[ "$(od -An -tx1 -j16 -N8 "$root/tmp/c2l/pano.png" | tr -d ' \n')" = 0000040000000200 ] ||
    fail "the panorama made in the tree is not 1024 x 512"
for file in /usr/share/man/man1/cube2latlon-convert.1 /usr/share/man/man1/cube2latlon.1 \
    /usr/share/bash-completion/completions/cube2latlon-convert /usr/include/cube2latlon/cube2latlon.h \
    /usr/lib/libcube2latlon.so.1 /usr/lib/pkgconfig/cube2latlon.pc; do
    in_tree test -e "$file" || fail "the package has no $file"
done
echo "== The package installs, converts and is removed in a clean Debian 12"
