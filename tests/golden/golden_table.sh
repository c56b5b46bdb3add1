#!/usr/bin/env bash
# The golden table: a fixed list of conversions whose output bytes are pinned
# by their SHA-256 in golden_hashes.txt. It guards the engine's bytes while its
# code is rearranged: every layout both ways, exact and centred, each filter,
# supersampling, turns, widths, 16 bits, alpha, Radiance and OpenEXR, batches,
# standard input and output, one job and several. The rows made before the
# defaults changed name every option they rely on (or --exact), so their bytes
# stay; the default-* rows pin the defaults. Also: the window program's latlon.png is the converter's exact output, with the default jobs and with one.
# Usage: golden_table.sh CONVERTER MAKE_SAMPLE_CROSS WINDOW_PROGRAM HASHES [--record]
# --record writes HASHES anew from this build instead of comparing. WINDOW_PROGRAM
# "-" leaves the window program's check out (a build without it). C2L_EMULATOR,
# when set, is the command the programs run through (a cross-build's qemu).
set -euo pipefail
absolute() { [[ $1 = /* ]] && echo "$1" || echo "$PWD/$1"; }
convert_program=$(absolute "$1") make_sample_program=$(absolute "$2") window_program=$3
[ "$window_program" = - ] || window_program=$(absolute "$window_program")
hashes=$(absolute "$4") mode=${5:-compare}
# shellcheck disable=SC2086  # the emulator's words are its command and options
convert() { ${C2L_EMULATOR:-} "$convert_program" "$@"; }
# shellcheck disable=SC2086
make_sample() { ${C2L_EMULATOR:-} "$make_sample_program" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The sources: the sample scene at face size 64 in every layout, and panoramas,
# deep crosses and deep panoramas made from it by the converter (each such
# step is itself a row of the table, so a change shows first where it starts).
make_sample cross.png 64
for layout in vcross c6x1 c1x6 c3x2; do
    make_sample "$layout.png" 64 --layout "$layout"
done
make_sample 'face_{face}.png' 64 --layout faces
convert cross.png pano.png --width 512 --filter bicubic --layout hcross --compression 0
convert cross.png pano16.png --width 512 --filter bilinear --depth 16 --layout hcross --compression 0
convert cross.png pano.hdr --width 512 --filter bilinear --layout hcross --compression 0
convert cross.png pano.exr --width 512 --filter bilinear --alpha keep --layout hcross --compression 0
convert --to hcross pano.png cross16.png --depth 16 --filter bilinear --compression 0
convert --to hcross pano.png crossa.png --alpha keep --filter bicubic --compression 0
convert --to hcross pano.hdr cross.hdr --face-size 64 --filter nearest --compression 0
convert --to hcross pano.hdr cross.exr --face-size 64 --format exr --filter nearest --compression 0

# name | arguments (OUT is the output name; in a batch, the folder)
rows=$(cat <<'TABLE'
exact-default | cross.png OUT.png --exact
exact-jobs1 | cross.png OUT.png --exact --jobs 1
exact-jobs3 | cross.png OUT.png --jobs 3 --exact
exact-w512 | cross.png OUT.png --width 512 --layout hcross --geometry exact --filter nearest --compression 0
exact-w2 | cross.png OUT.png --exact --width 2
exact-w1000-jobs1 | cross.png OUT.png --width 1000 --jobs 1 --layout hcross --geometry exact --filter nearest --compression 0
exact-compressed | cross.png OUT.png --width 512 --compression 9 --layout hcross --geometry exact --filter nearest
centred | cross.png OUT.png --width 512 --geometry centred --layout hcross --filter nearest --compression 0
centred-jobs1 | cross.png OUT.png --width 512 --geometry centred --jobs 1 --layout hcross --filter nearest --compression 0
bilinear | cross.png OUT.png --width 512 --filter bilinear --layout hcross --compression 0
bicubic | cross.png OUT.png --width 512 --filter bicubic --jobs 3 --layout hcross --compression 0
lanczos3 | cross.png OUT.png --width 512 --filter lanczos3 --layout hcross --compression 0
widening | cross.png OUT.png --width 128 --filter bicubic --layout hcross --compression 0
supersample | cross.png OUT.png --width 256 --supersample 3 --layout hcross --filter nearest --compression 0
turned | cross.png OUT.png --width 512 --filter bilinear --yaw 30 --pitch -20 --roll 10 --layout hcross --compression 0
yaw-columns | cross.png OUT.png --width 512 --yaw 90 --layout hcross --filter nearest --compression 0
vcross-exact | vcross.png OUT.png --width 512 --layout vcross --geometry exact --filter nearest --compression 0
c6x1-exact | c6x1.png OUT.png --width 512 --layout c6x1 --geometry exact --filter nearest --compression 0
c1x6-auto | c1x6.png OUT.png --width 512 --layout auto --geometry exact --filter nearest --compression 0
c3x2-bilinear | c3x2.png OUT.png --width 512 --layout c3x2 --filter bilinear --compression 0
faces-exact | face_{face}.png OUT.png --width 512 --layout faces --geometry exact --filter nearest --compression 0
faces-lanczos | face_{face}.png OUT.png --width 512 --layout faces --filter lanczos3 --compression 0
auto-hcross | cross.png OUT.png --width 512 --layout auto --geometry centred --filter nearest --compression 0
to-hcross | --to hcross pano.png OUT.png --filter nearest --compression 0
to-vcross | --to vcross pano.png OUT.png --face-size 48 --filter nearest --compression 0
to-c6x1-bilinear | --to c6x1 pano.png OUT.png --filter bilinear --compression 0
to-c1x6-bicubic | --to c1x6 pano.png OUT.png --filter bicubic --jobs 1 --compression 0
to-c3x2-lanczos | --to c3x2 pano.png OUT.png --filter lanczos3 --jobs 3 --compression 0
to-faces | --to faces pano.png OUT_{face}.png --filter nearest --compression 0
to-turned | --to hcross pano.png OUT.png --filter bilinear --yaw -45 --pitch 15 --compression 0
to-supersample | --to hcross pano.png OUT.png --face-size 32 --supersample 2 --filter nearest --compression 0
depth16-exact | cross.png OUT.png --width 512 --depth 16 --layout hcross --geometry exact --filter nearest --compression 0
depth16-exact-jobs1 | cross.png OUT.png --width 512 --depth 16 --jobs 1 --layout hcross --geometry exact --filter nearest --compression 0
depth16-bicubic | cross16.png OUT.png --width 512 --depth 16 --filter bicubic --layout hcross --compression 0
depth16-from16 | cross16.png OUT.png --width 512 --depth 16 --layout hcross --geometry exact --filter nearest --compression 0
alpha-exact | crossa.png OUT.png --width 512 --alpha keep --layout hcross --geometry exact --filter nearest --compression 0
alpha-bilinear | crossa.png OUT.png --width 512 --alpha keep --filter bilinear --layout hcross --compression 0
alpha-dropped | crossa.png OUT.png --width 512 --layout hcross --geometry exact --filter nearest --compression 0
hdr-out | cross.png OUT.hdr --width 512 --layout hcross --geometry exact --filter nearest --compression 0
hdr-in | cross.hdr OUT.png --width 512 --layout hcross --geometry exact --filter nearest --compression 0
hdr-in-bicubic | cross.hdr OUT.hdr --width 512 --filter bicubic --layout hcross --compression 0
exr-out | cross.png OUT.exr --width 512 --filter bilinear --layout hcross --compression 0
exr-in | cross.exr OUT.exr --width 512 --layout hcross --geometry exact --filter nearest --compression 0
exr-in-alpha | cross.exr OUT.exr --width 512 --alpha keep --layout auto --geometry exact --filter nearest --compression 0
deep-vcross | vcross.png OUT.png --width 512 --layout vcross --depth 16 --geometry exact --filter nearest --compression 0
deep-faces | face_{face}.png OUT.exr --width 512 --layout faces --filter bicubic --compression 0
to-depth16 | --to hcross pano16.png OUT.png --depth 16 --filter nearest --compression 0
to-depth16-filtered | --to c3x2 pano16.png OUT.png --depth 16 --filter bicubic --compression 0
to-from-hdr | --to hcross pano.hdr OUT.png --filter nearest --compression 0
to-hdr | --to c6x1 pano.png OUT.hdr --filter bilinear --compression 0
to-exr-alpha | --to hcross pano.exr OUT.exr --alpha keep --filter nearest --compression 0
to-exr-faces | --to faces pano.exr OUT_{face}.exr --filter bilinear --compression 0
batch | --out-dir OUT cross.png vcross.png c6x1.png --layout auto --width 256 --geometry exact --filter nearest --compression 0
batch-deep | --out-dir OUT cross.png cross16.png --width 256 --format exr --layout hcross --geometry exact --filter nearest --compression 0
batch-to | --out-dir OUT --to c3x2 pano.png pano16.png --filter nearest --compression 0
stdin-stdout | - - --width 512 --layout hcross --geometry exact --filter nearest --compression 0 <cross.png
stdin-filtered | - - --width 512 --filter bicubic --layout hcross --compression 0 <cross.png
stdin-deep | - - --width 512 --depth 16 --layout hcross --geometry exact --filter nearest --compression 0 <cross.png
stdin-hdr | - - --width 512 --format hdr --layout hcross --geometry exact --filter nearest --compression 0 <cross.hdr
stdin-to | --to hcross - - --filter nearest --compression 0 <pano.png
stdin-to-deep | --to hcross - - --format exr --filter nearest --compression 0 <pano.exr
default | cross.png OUT.png
default-w512 | cross.png OUT.png --width 512
default-vcross | vcross.png OUT.png --width 512
default-c6x1 | c6x1.png OUT.png --width 512
default-c1x6 | c1x6.png OUT.png --width 512
default-c3x2 | c3x2.png OUT.png --width 512
default-faces | face_{face}.png OUT.png --width 512
default-exact-geometry | cross.png OUT.png --width 512 --geometry exact
default-to | --to c3x2 pano.png OUT.png
default-deep | cross.png OUT.exr --width 512
default-stdin | - - --width 512 <vcross.png
TABLE
)

digest_of() {  # the SHA-256 over every file an output name stands for, in name order
    find "$@" -type f 2>/dev/null | LC_ALL=C sort | xargs cat | sha256sum | cut -d' ' -f1
}

failed=0
declare -A digests
while IFS='|' read -r name arguments; do
    name=$(echo "$name" | xargs)
    out=out-$name
    arguments=${arguments//OUT/$out}
    stdin=/dev/null stdout=""
    if [[ $arguments == *"<"* ]]; then
        stdin=${arguments##*<}
        arguments=${arguments%<*}
        stdout=$out.bin
    fi
    [[ $arguments == *"--out-dir"* ]] && mkdir -p "$out"
    # shellcheck disable=SC2086  # the table's words are the arguments
    if [ -n "$stdout" ]; then
        convert $arguments <"$stdin" >"$stdout" || { echo "FAILED: $name (status $?)"; failed=1; }
    else
        convert $arguments <"$stdin" || { echo "FAILED: $name (status $?)"; failed=1; }
    fi
    digests[$name]=$(digest_of $out*)
done <<<"$rows"

# The window program without a display, against the converter's default file.
if [ "$window_program" != - ]; then
    mkdir window
    cp "$window_program" window/
    cp cross.png window/cubemap1.png
    (cd window && DISPLAY= WAYLAND_DISPLAY= ./"$(basename "$window_program")" >/dev/null 2>&1) || true
    for compared in exact-default exact-jobs1; do
        if ! cmp -s window/latlon.png out-$compared.png; then
            echo "FAILED: the window program's latlon.png differs from the converter's $compared"
            failed=1
        fi
    done
fi

if [ "$mode" = --record ]; then
    for name in $(printf '%s\n' "${!digests[@]}" | LC_ALL=C sort); do
        echo "$name ${digests[$name]}"
    done >"$hashes"
    echo "recorded ${#digests[@]} digests in $hashes"
    exit $failed
fi
while read -r name expected; do
    actual=${digests[$name]:-missing}
    if [ "$actual" != "$expected" ]; then
        echo "DIFFERS: $name (expected $expected, got $actual)"
        failed=1
    fi
    unset "digests[$name]"
done <"$hashes"
for name in "${!digests[@]}"; do
    echo "NOT RECORDED: $name (run with --record after checking it)"
    failed=1
done
[ $failed = 0 ] && echo "golden table: every output as recorded"
exit $failed
