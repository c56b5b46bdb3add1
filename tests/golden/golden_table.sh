#!/usr/bin/env bash
# The golden table: a fixed list of conversions whose output bytes are pinned
# by their SHA-256 in golden_hashes.txt. It guards the engine's bytes while its
# code is rearranged: every layout both ways, exact and centred, each filter,
# supersampling, turns, widths, 16 bits, alpha, Radiance and OpenEXR, batches,
# standard input and output, one job and several. Also: the window program's
# latlon.png is the converter's exact output, with the default jobs and with one.
# Usage: golden_table.sh CONVERTER MAKE_SAMPLE_CROSS WINDOW_PROGRAM HASHES [--record]
# --record writes HASHES anew from this build instead of comparing.
set -euo pipefail
absolute() { [[ $1 = /* ]] && echo "$1" || echo "$PWD/$1"; }
convert=$(absolute "$1") make_sample=$(absolute "$2") window_program=$(absolute "$3")
hashes=$(absolute "$4") mode=${5:-compare}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The sources: the sample scene at face size 64 in every layout, and panoramas,
# deep crosses and deep panoramas made from it by the converter (each such
# step is itself a row of the table, so a change shows first where it starts).
"$make_sample" cross.png 64
for layout in vcross c6x1 c1x6 c3x2; do
    "$make_sample" "$layout.png" 64 --layout "$layout"
done
"$make_sample" 'face_{face}.png' 64 --layout faces
"$convert" cross.png pano.png --width 512 --filter bicubic
"$convert" cross.png pano16.png --width 512 --filter bilinear --depth 16
"$convert" cross.png pano.hdr --width 512 --filter bilinear
"$convert" cross.png pano.exr --width 512 --filter bilinear --alpha keep
"$convert" --to hcross pano.png cross16.png --depth 16 --filter bilinear
"$convert" --to hcross pano.png crossa.png --alpha keep --filter bicubic
"$convert" --to hcross pano.hdr cross.hdr --face-size 64
"$convert" --to hcross pano.hdr cross.exr --face-size 64 --format exr

# name | arguments (OUT is the output name; in a batch, the folder)
rows=$(cat <<'TABLE'
exact-default | cross.png OUT.png
exact-jobs1 | cross.png OUT.png --jobs 1
exact-jobs3 | cross.png OUT.png --jobs 3
exact-w512 | cross.png OUT.png --width 512
exact-w2 | cross.png OUT.png --width 2
exact-w1000-jobs1 | cross.png OUT.png --width 1000 --jobs 1
exact-compressed | cross.png OUT.png --width 512 --compression 9
centred | cross.png OUT.png --width 512 --geometry centred
centred-jobs1 | cross.png OUT.png --width 512 --geometry centred --jobs 1
bilinear | cross.png OUT.png --width 512 --filter bilinear
bicubic | cross.png OUT.png --width 512 --filter bicubic --jobs 3
lanczos3 | cross.png OUT.png --width 512 --filter lanczos3
widening | cross.png OUT.png --width 128 --filter bicubic
supersample | cross.png OUT.png --width 256 --supersample 3
turned | cross.png OUT.png --width 512 --filter bilinear --yaw 30 --pitch -20 --roll 10
yaw-columns | cross.png OUT.png --width 512 --yaw 90
vcross-exact | vcross.png OUT.png --width 512 --layout vcross
c6x1-exact | c6x1.png OUT.png --width 512 --layout c6x1
c1x6-auto | c1x6.png OUT.png --width 512 --layout auto
c3x2-bilinear | c3x2.png OUT.png --width 512 --layout c3x2 --filter bilinear
faces-exact | face_{face}.png OUT.png --width 512 --layout faces
faces-lanczos | face_{face}.png OUT.png --width 512 --layout faces --filter lanczos3
auto-hcross | cross.png OUT.png --width 512 --layout auto --geometry centred
to-hcross | --to hcross pano.png OUT.png
to-vcross | --to vcross pano.png OUT.png --face-size 48
to-c6x1-bilinear | --to c6x1 pano.png OUT.png --filter bilinear
to-c1x6-bicubic | --to c1x6 pano.png OUT.png --filter bicubic --jobs 1
to-c3x2-lanczos | --to c3x2 pano.png OUT.png --filter lanczos3 --jobs 3
to-faces | --to faces pano.png OUT_{face}.png
to-turned | --to hcross pano.png OUT.png --filter bilinear --yaw -45 --pitch 15
to-supersample | --to hcross pano.png OUT.png --face-size 32 --supersample 2
depth16-exact | cross.png OUT.png --width 512 --depth 16
depth16-exact-jobs1 | cross.png OUT.png --width 512 --depth 16 --jobs 1
depth16-bicubic | cross16.png OUT.png --width 512 --depth 16 --filter bicubic
depth16-from16 | cross16.png OUT.png --width 512 --depth 16
alpha-exact | crossa.png OUT.png --width 512 --alpha keep
alpha-bilinear | crossa.png OUT.png --width 512 --alpha keep --filter bilinear
alpha-dropped | crossa.png OUT.png --width 512
hdr-out | cross.png OUT.hdr --width 512
hdr-in | cross.hdr OUT.png --width 512
hdr-in-bicubic | cross.hdr OUT.hdr --width 512 --filter bicubic
exr-out | cross.png OUT.exr --width 512 --filter bilinear
exr-in | cross.exr OUT.exr --width 512
exr-in-alpha | cross.exr OUT.exr --width 512 --alpha keep --layout auto
deep-vcross | vcross.png OUT.png --width 512 --layout vcross --depth 16
deep-faces | face_{face}.png OUT.exr --width 512 --layout faces --filter bicubic
to-depth16 | --to hcross pano16.png OUT.png --depth 16
to-depth16-filtered | --to c3x2 pano16.png OUT.png --depth 16 --filter bicubic
to-from-hdr | --to hcross pano.hdr OUT.png
to-hdr | --to c6x1 pano.png OUT.hdr --filter bilinear
to-exr-alpha | --to hcross pano.exr OUT.exr --alpha keep
to-exr-faces | --to faces pano.exr OUT_{face}.exr --filter bilinear
batch | --out-dir OUT cross.png vcross.png c6x1.png --layout auto --width 256
batch-deep | --out-dir OUT cross.png cross16.png --width 256 --format exr
batch-to | --out-dir OUT --to c3x2 pano.png pano16.png
stdin-stdout | - - --width 512 <cross.png
stdin-filtered | - - --width 512 --filter bicubic <cross.png
stdin-deep | - - --width 512 --depth 16 <cross.png
stdin-hdr | - - --width 512 --format hdr <cross.hdr
stdin-to | --to hcross - - <pano.png
stdin-to-deep | --to hcross - - --format exr <pano.exr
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
        "$convert" $arguments <"$stdin" >"$stdout" || { echo "FAILED: $name (status $?)"; failed=1; }
    else
        "$convert" $arguments <"$stdin" || { echo "FAILED: $name (status $?)"; failed=1; }
    fi
    digests[$name]=$(digest_of $out*)
done <<<"$rows"

# The window program without a display, against the converter's default file.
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
