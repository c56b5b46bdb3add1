#!/usr/bin/env bash
# The Debian package, tested where nothing of the build is: makes the .deb
# with CPack in BUILD (a built folder, as ./test passes build/release; without
# one, the `deb` preset is configured and built in build/deb, without tests or
# benchmarks, on every core), installs it with apt into a clean Debian 12 tree
# made by debootstrap (its packages from the machine's own Debian archive; the
# tree is cached in build/debian12/root and its apt state reset before each
# run), and there converts the bundled sample cross with cube2latlon-convert,
# checks what the package holds and says, runs the window program's command
# without a display and in a window of an Xvfb server of this machine's (a
# folder of the user's, a cross named, the sample by default), and uninstalls
# the package. Needs root (debootstrap, chroot).
# Usage: tools/test-debian-package.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-}
cache=build/debian12
root=$cache/root
fail() { echo "test-debian-package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root, for debootstrap and chroot"
source tools/install-deps.sh
install_deps build package
if [ -z "$build" ]; then
    build=build/deb
    echo "== The package's build (the deb preset, in $build)"
    cmake --preset deb >/dev/null
    cmake --build --preset deb -j"$(nproc)" >/dev/null
fi
[ -x "$build/convert/cube2latlon-convert" ] || fail "$build is not built"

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
dpkg-deb --field "$deb" Package Version Depends Recommends
dpkg-deb --field "$deb" Recommends | grep -qw bash-completion || fail "the package does not recommend bash-completion"
# A description line indented twice is shown as preformatted text.
if dpkg-deb --field "$deb" Description | grep -q '^  '; then fail "the description has preformatted lines"; fi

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
    for started in ${program:-} ${xvfb:-}; do kill "$started" 2>/dev/null || true; done
    in_tree apt-get purge -y -qq --autoremove cube2latlon >/dev/null 2>&1 || true
    if mountpoint -q "$root/proc"; then umount "$root/proc"; fi
    rm -rf "$root/tmp/c2l"
}
trap cleanup EXIT
cleanup  # a run stopped halfway leaves the package in
mkdir -p "$root/tmp/c2l"
cp "$deb" "$root/tmp/c2l/cube2latlon.deb"
cp docs/sample-cross.jpg "$root/tmp/c2l/sample-cross.jpg"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The window program finds its folder through /proc/self/exe.
mount -t proc proc "$root/proc"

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
    /usr/lib/libcube2latlon.so.1 /usr/lib/pkgconfig/cube2latlon.pc \
    /usr/lib/pkgconfig/cube2latlon-static.pc /usr/share/doc/cube2latlon/copyright \
    /usr/share/doc/cube2latlon/README /usr/lib/cube2latlon/cube2latlon; do
    in_tree test -e "$file" || fail "the package has no $file"
done

echo "== The window program's command, in a folder of the user's"
home=/tmp/c2l/home
folder=$home/.local/share/cube2latlon
# as_user [VAR=VALUE...] COMMAND...: in the tree, as a user whose home is $home.
as_user() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=$home "$@" \
        >"$cache/window.out" 2>"$cache/window.err"
}
said() { cat "$cache/window.out" "$cache/window.err"; }
panorama_size() { od -An -tx1 -j16 -N8 "$root$1" | tr -d ' \n'; }
# A first run converts the bundled sample, without a display: the time on stdout.
as_user cube2latlon || { said; fail "the command without a cross failed"; }
grep -q "bundled sample" "$cache/window.err" || { said; fail "the first run did not say it converts the sample"; }
grep -qE '[0-9]' "$cache/window.out" || { said; fail "the run without a display printed no time"; }
[ "$(panorama_size "$folder/latlon.png")" = 0000080000000400 ] ||
    fail "the command made no 2048 x 1024 latlon.png in $folder"
[ "$(readlink "$root$folder/cubemap1.png")" = /usr/share/cube2latlon/sample-cross.jpg ] ||
    fail "the first run did not link the sample as cubemap1.png"
sample_panorama=$(sha256sum <"$root$folder/latlon.png")
# A cross named by a relative path, in the folder XDG_DATA_HOME names.
in_tree cube2latlon-convert --to hcross --yaw 90 /tmp/c2l/pano.png /tmp/c2l/mine.png --face-size 128
as_user XDG_DATA_HOME=/tmp/c2l/data sh -c 'cd /tmp/c2l && cube2latlon mine.png' ||
    { said; fail "the command with a cross named failed"; }
[ "$(readlink "$root/tmp/c2l/data/cube2latlon/cubemap1.png")" = /tmp/c2l/mine.png ] ||
    fail "the cross named is not linked as cubemap1.png in XDG_DATA_HOME"
[ "$(panorama_size /tmp/c2l/data/cube2latlon/latlon.png)" = 0000080000000400 ] ||
    fail "the cross named made no 2048 x 1024 latlon.png in XDG_DATA_HOME"
[ "$(sha256sum <"$root/tmp/c2l/data/cube2latlon/latlon.png")" != "$sample_panorama" ] ||
    fail "the cross named made the sample's panorama"
# A cubemap1.png of the user's is never replaced: one line, status 1.
rm "$root$folder/cubemap1.png"
cp "$root/tmp/c2l/mine.png" "$root$folder/cubemap1.png"
if as_user cube2latlon /tmp/c2l/sample-cross.jpg; then fail "a cubemap1.png of the user's was replaced"; fi
[ "$(wc -l <"$cache/window.err")" -eq 1 ] && cmp -s "$root/tmp/c2l/mine.png" "$root$folder/cubemap1.png" ||
    { said; fail "a cubemap1.png of the user's was not kept with one line"; }

# In a window, on an Xvfb server of this machine's reached over TCP: Escape
# once the panorama is saved ends it with status 0.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    Xvfb -displayfd 3 -listen tcp -ac -screen 0 2304x1152x24 3>"$cache/xvfb.display" 2>"$cache/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$cache/xvfb.display" ] && break; sleep 0.1; done
    display=$(cat "$cache/xvfb.display")
    [ -n "$display" ] || fail "Xvfb reported no display: see $cache/xvfb.log"
    rm -f "$root$folder/latlon.png"
    as_user DISPLAY=127.0.0.1:$display cube2latlon &
    program=$!
    for _ in $(seq 600); do [ -e "$root$folder/latlon.png" ] && break; sleep 0.1; done
    for _ in $(seq 60); do
        kill -0 "$program" 2>/dev/null || break
        DISPLAY=:$display xdotool key Escape
        sleep 0.5
    done
    status=0
    wait "$program" || status=$?
    kill "$xvfb"
    program="" xvfb=""
    [ "$status" -eq 0 ] || { said; fail "the command in a window ended with status $status"; }
    if grep -q "no display" "$cache/window.err"; then said; fail "the command found no display"; fi
    [ "$(panorama_size "$folder/latlon.png")" = 0000080000000400 ] ||
        fail "the command in a window made no latlon.png"
elif [ -n "${C2L_REQUIRE_ALL:-}" ]; then
    fail "Xvfb and xdotool are needed for the run in a window"
else
    echo "(no Xvfb or xdotool: the run in a window is skipped)"
fi
echo "== The package installs, converts and is removed in a clean Debian 12"
