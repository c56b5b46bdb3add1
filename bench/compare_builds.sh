#!/usr/bin/env bash
# Two builds of cube2latlon-convert side by side, timed with hyperfine in one
# run, case by case: the default pass (exact, 8-bit), a filtered pass (bicubic),
# the way back (nearest and bilinear), the deep path (16 bits, exact and
# bicubic; OpenEXR), the exact pass from another layout, and a fisheye read
# back into a panorama (nearest and bicubic). Each case is
# printed as the new build's mean over the old's. The sample at face size 512
# (2048 x 1536) is the source; OUTPUT is /dev/null, so the figures are load +
# pass + encode. The machine may be shared: read the ratios, not the seconds.
#
# Usage: bench/compare_builds.sh OLD_CONVERTER NEW_CONVERTER [MAKE_SAMPLE_CROSS]
# RUNS (default 10) sets the hyperfine runs; JOBS (default 1) the converter's --jobs.
set -euo pipefail
absolute() { [[ $1 = /* ]] && echo "$1" || echo "$PWD/$1"; }
old=$(absolute "$1") new=$(absolute "$2")
make_sample=$(absolute "${3:-$(dirname "$new")/../tools/make_sample_cross}")
runs=${RUNS:-10}
jobs=${JOBS:-1}
work=$(mktemp -d /tmp/c2l-builds-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make_sample" cross.png 512
"$make_sample" c3x2.png 512 --layout c3x2
"$new" cross.png pano.png --width 4096 --jobs 2 --filter bicubic
"$new" cross.png fish.png --to fisheye --width 2048 --jobs 2

cases=(
    "exact|cross.png /dev/null"
    "exact 4096|cross.png /dev/null --width 4096"
    "exact c3x2|c3x2.png /dev/null --layout c3x2"
    "bicubic|cross.png /dev/null --filter bicubic"
    "back nearest|--to hcross pano.png /dev/null"
    "back bilinear|--to hcross pano.png /dev/null --filter bilinear"
    "deep exact 16|cross.png /dev/null --depth 16"
    "deep bicubic 16|cross.png /dev/null --depth 16 --filter bicubic"
    "deep exact exr|cross.png /dev/null --format exr"
    "fisheye nearest|--from fisheye fish.png /dev/null --filter nearest"
    "fisheye bicubic|--from fisheye fish.png /dev/null"
)
echo "== $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs), --jobs $jobs, $runs runs"
printf '%-18s %10s %10s %7s\n' case "old (s)" "new (s)" new/old
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    arguments=${entry#*|}
    hyperfine --style none --warmup 1 --runs "$runs" --export-csv times.csv \
        "$old $arguments --jobs $jobs" "$new $arguments --jobs $jobs" >/dev/null 2>&1
    awk -F, -v name="$name" 'NR == 2 { o = $2 } NR == 3 { n = $2 }
        END { printf "%-18s %10.4f %10.4f %7.3f\n", name, o, n, n / o }' times.csv
done
