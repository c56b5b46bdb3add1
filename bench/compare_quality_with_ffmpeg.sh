#!/usr/bin/env bash
# Measured quality: how close each of our filters and ffmpeg's v360 with the same
# interpolation come to the true panorama of the sample scene. The scene is
# rendered straight into panoramas (8 x 8 directions per pixel), and into cube maps
# in the c6x1 layout with texels addressed by their centres (face sizes 512 and
# 128, 3 x 3 directions per texel), every pixel and texel the mean of the light its
# directions see (averaged in linear light, as the converter's supersampling
# averages); both tools convert the same c6x1 file into 2048 x 1024 and 512 x 256
# panoramas, and each panorama's PSNR against the truth is printed, over the whole
# image and over the pixels within 1.5 texels of a face edge (the seams). The
# exact geometry (the window program's bytes, on the sample cross it reads) is
# scored too. Then zoomed crops of the lower front-right cube corner (ours, ffmpeg's,
# the truth) are written to docs/quality/.
#
# Usage: bench/compare_quality_with_ffmpeg.sh
# BUILD_DIR (default build/perf) is built in Release when anything is missing;
# AVERAGING=codes averages the sRGB codes as they are instead (the bundled
# sample's way). The true panoramas are kept in $BUILD_DIR/bench-data (half a
# minute for 2048 x 1024; delete them when the scene changes).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/install-deps.sh"
install_deps build bench

build_dir=${BUILD_DIR:-$root/build/perf}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt"; then
    echo "$0: $build_dir is not a Release build; set BUILD_DIR to one" >&2
    exit 1
fi
cmake --build "$build_dir" -j2 --target cube2latlon-convert panorama_quality make_sample_cross \
    >/dev/null
convert=$build_dir/convert/cube2latlon-convert
quality=$build_dir/bench/panorama_quality

work=$(mktemp -d /tmp/c2l-quality-XXXXXX)
trap 'rm -rf "$work"' EXIT
data=$build_dir/bench-data
mkdir -p "$data" "$root/docs/quality"

truth_samples=8
averaging=${AVERAGING:-linear}  # or codes: the sRGB codes averaged as they are
face_sizes=(512 128)
widths=(2048 512)
our_filters=(nearest bilinear bicubic lanczos3)
ffmpeg_interps=(near linear cubic lanczos)  # the same filters, in the same order
supersamples=(2 4)

# Filters, supersampling and rotation may be missing from an older converter: then
# only the nearest filter (--geometry centred) is measured.
has_filters=0
help=$("$convert" --help 2>&1)  # whole, so grep -q cannot cut the pipe short
grep -q -- '--filter' <<<"$help" && has_filters=1

# Our conversion of cube map $1 (c6x1) into $2 at width $3 with filter $4 and
# supersampling $5; "" when the converter cannot do it.
ours() {
    local options=(--layout c6x1 --geometry centred --width "$3")
    if [ "$4" != nearest ] || [ "$5" != 1 ]; then
        ((has_filters)) || return 0
    fi
    ((has_filters)) && options+=(--filter "$4" --supersample "$5")
    "$convert" "$1" "$2" "${options[@]}"
    echo "$2"
}

# ffmpeg's conversion of cube map $1 (c6x1, its default face order) into $2 at
# width $3 with interpolation $4, one thread.
theirs() {
    ffmpeg -nostdin -v error -y -threads 1 -filter_threads 1 -i "$1" \
        -vf "v360=input=c6x1:output=e:interp=$4:w=$3:h=$(($3 / 2))" -frames:v 1 "$2"
    echo "$2"
}

# "whole seam" PSNR of panorama $3 against truth $1 for face size $2, or "- -".
score() {
    if [ -z "$3" ]; then
        echo "n/a n/a"
        return
    fi
    "$quality" score "$1" "$2" "$3" | awk '{ print $2, $3 }'
}

row() {
    printf "| %-24s | %7s | %7s | %-8s | %7s | %7s | %-14s |\n" "$@"
}

# "yes" when ours ($1 whole, $2 seams) is at least as close as ffmpeg's ($3, $4) on
# both, "no" when not, "-" when either is missing.
verdict() {
    awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN {
        if (a == "n/a" || c == "n/a") print "-"; else print (a + 0 >= c + 0 && b + 0 >= d + 0) ? "yes" : "no"
    }'
}

# The larger of two whole-image figures, "n/a" counting as nothing.
larger() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (a == "n/a") print b; else if (b == "n/a") print a; else print (a + 0 >= b + 0) ? a : b
    }'
}

echo "Processor: $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
echo "ffmpeg: $(ffmpeg -version | head -n 1)"
[ "$has_filters" = 1 ] || echo "(this converter has no --filter: only nearest is measured)"

for width in "${widths[@]}"; do
    truth=$data/truth-$width-$truth_samples-$averaging.png
    [ -f "$truth" ] || "$quality" truth "$truth" "$width" "$truth_samples" "$averaging"
done

for s in "${face_sizes[@]}"; do
    cube=$work/c6x1-$s.png
    "$quality" cross "$cube" "$s" c6x1 "$averaging"
    sample=$work/hcross-$s.png
    "$build_dir/tools/make_sample_cross" "$sample" "$s"
    for width in "${widths[@]}"; do
        truth=$data/truth-$width-$truth_samples-$averaging.png
        echo
        echo "== face size $s ($((6 * s)) x $s c6x1) into $width x $((width / 2)):" \
            "PSNR (dB) against the true panorama, whole image / seams"
        row "ours" "whole" "seams" "ffmpeg" "whole" "seams" "ours >= ffmpeg"
        row "----" "-----" "-----" "------" "-----" "-----" "---"
        best_ours=n/a best_theirs=n/a
        for index in "${!our_filters[@]}"; do
            filter=${our_filters[index]} interp=${ffmpeg_interps[index]}
            read -r ours_whole ours_seam < <(score "$truth" "$s" \
                "$(ours "$cube" "$work/ours-$filter.png" "$width" "$filter" 1)")
            read -r their_whole their_seam < <(score "$truth" "$s" \
                "$(theirs "$cube" "$work/ffmpeg-$interp.png" "$width" "$interp")")
            row "$filter" "$ours_whole" "$ours_seam" "$interp" "$their_whole" "$their_seam" \
                "$(verdict "$ours_whole" "$ours_seam" "$their_whole" "$their_seam")"
            best_ours=$(larger "$best_ours" "$ours_whole")
            best_theirs=$(larger "$best_theirs" "$their_whole")
            if [ "$s" = 128 ] && [ "$width" = 2048 ] && [ -f "$work/ours-$filter.png" ]; then
                "$quality" crop "$root/docs/quality/corner-$filter.png" \
                    "$work/ours-$filter.png" "$work/ffmpeg-$interp.png" "$truth"
            fi
        done
        for filter in "${our_filters[@]:1}"; do
            for n in "${supersamples[@]}"; do
                read -r ours_whole ours_seam < <(score "$truth" "$s" \
                    "$(ours "$cube" "$work/ours-$filter-$n.png" "$width" "$filter" "$n")")
                row "$filter, supersample $n" "$ours_whole" "$ours_seam" "" "" "" ""
                best_ours=$(larger "$best_ours" "$ours_whole")
            done
        done
        "$convert" "$sample" "$work/exact.png" --width "$width"
        read -r ours_whole ours_seam < <(score "$truth" "$s" "$work/exact.png")
        row "exact (sample cross)" "$ours_whole" "$ours_seam" "" "" "" ""
        echo "best whole image: ours $best_ours dB, ffmpeg $best_theirs dB"
    done
done
echo
echo "Crops of the lower front-right corner (face size 128 into 2048 x 1024; ours, ffmpeg's, the truth): $root/docs/quality/"
