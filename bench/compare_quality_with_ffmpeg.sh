#!/usr/bin/env bash
# Measured quality: how close each of our filters and ffmpeg's v360 with the same
# interpolation come to the truth, in every direction, printed as one markdown
# table (PSNR in dB over the whole image and over the seams: the pixels within
# 1.5 texels of a face edge).
#   cube -> pano   the sample scene rendered into c6x1 cube maps (face sizes 512
#                  and 128, 3 x 3 directions per texel, texels addressed by their
#                  centres) into 2048 x 1024 and 512 x 256 panoramas, against the
#                  scene's true panoramas (8 x 8 directions per pixel);
#   pano -> cube   the true 2048 x 1024 and 512 x 256 panoramas into c6x1 cube maps,
#                  against the true cube maps;
#   round trip     a panorama into faces a quarter of its width and back into a
#                  panorama half its width (the round trip made to retouch the
#                  nadir), each tool with its filter both ways: the true 2048 x 1024
#                  panorama through 512 faces into 1024 x 512, against the truth;
#                  and each real photograph of ../shared/testdata/hdri (1024 x 512,
#                  sRGB-encoded) through 256 faces into 512 x 256, against the
#                  photograph's 2 x 2 means (the mean over the photographs; "ours
#                  >= ffmpeg" only when it holds on every one).
# Supersampled rows where the output is finer than the input say whether they
# are at least as close as the same filter without supersampling. The exact
# geometry (the window program's bytes, on the sample cross it reads) is scored
# too, and zoomed crops of the lower front-right cube corner (ours, ffmpeg's,
# the truth) are written to docs/quality/.
#
# Usage: bench/compare_quality_with_ffmpeg.sh
# BUILD_DIR (default build/perf) is built in Release when anything is missing;
# AVERAGING=codes averages the sRGB codes as they are instead (the bundled
# sample's way); PHOTOS names the folder of photographs (skipped when missing).
# The truths are kept in $BUILD_DIR/bench-data (half a minute for 2048 x 1024;
# delete them when the scene changes).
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
photos=${PHOTOS:-$root/../shared/testdata/hdri}
our_filters=(nearest bilinear bicubic lanczos3)
ffmpeg_interps=(near linear cubic lanczos)  # the same filters, in the same order

echo "Processor: $(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
echo "ffmpeg: $(ffmpeg -version | head -n 1)"

truth_panorama() {  # the true panorama of width $1
    local truth=$data/truth-$1-$truth_samples-$averaging.png
    [ -f "$truth" ] || "$quality" truth "$truth" "$1" "$truth_samples" "$averaging"
    echo "$truth"
}
truth_cube() {  # the true c6x1 cube map of face size $1
    local truth=$data/cube-$1-$averaging.png
    [ -f "$truth" ] || "$quality" cross "$truth" "$1" c6x1 "$averaging"
    echo "$truth"
}

# Our conversions: $1 into $2 with filter $3 and supersampling $4, then the
# direction's own options.
ours() {
    local input=$1 output=$2 filter=$3 n=$4
    shift 4
    "$convert" "$input" "$output" --filter "$filter" --supersample "$n" "$@"
}
# ffmpeg's: $1 into $2 with v360 options $3, one thread.
theirs() {
    ffmpeg -nostdin -v error -y -threads 1 -filter_threads 1 -i "$1" -vf "v360=$3" -frames:v 1 "$2"
}

# "whole seams" of image $3 against truth $2 for face size $4, scored as $1
# (score: panoramas, score-cube: c6x1 cube maps).
score() {
    "$quality" "$1" "$2" "$4" "$3" | awk '{ print $2, $3 }'
}

row() {
    printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n" "$@"
}
at_least() {  # "yes" when $1 >= $3 and $2 >= $4
    awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN { print (a + 0 >= c + 0 && b + 0 >= d + 0) ? "yes" : "no" }'
}

# One case: direction $1, sizes $2, truth $3, scorer $4, face size $5 (for the
# seams), input $6, our options after the filter $7, ffmpeg's v360 options $8,
# and the output finer than the input $9 (1: supersampled rows are compared).
# A round trip's "input" runs a function instead: set round_trip.
measure() {
    local direction=$1 sizes=$2 truth=$3 scorer=$4 s=$5 input=$6 our_options=$7 their_options=$8
    local finer=$9
    for index in "${!our_filters[@]}"; do
        local filter=${our_filters[index]} interp=${ffmpeg_interps[index]}
        local mine=$work/ours.png yours=$work/ffmpeg.png
        # shellcheck disable=SC2086
        ours "$input" "$mine" "$filter" 1 $our_options
        theirs "$input" "$yours" "$their_options:interp=$interp"
        read -r ours_whole ours_seam < <(score "$scorer" "$truth" "$mine" "$s")
        read -r their_whole their_seam < <(score "$scorer" "$truth" "$yours" "$s")
        row "$direction" "$sizes" "$filter" "$ours_whole" "$ours_seam" "$their_whole" "$their_seam" \
            "$(at_least "$ours_whole" "$ours_seam" "$their_whole" "$their_seam")"
        if [ "$finer" = 1 ] && [ "$filter" != nearest ]; then
            for n in 2 4; do
                # shellcheck disable=SC2086
                ours "$input" "$work/ss.png" "$filter" "$n" $our_options
                read -r ss_whole ss_seam < <(score "$scorer" "$truth" "$work/ss.png" "$s")
                row "$direction" "$sizes" "$filter, supersample $n" "$ss_whole" "$ss_seam" \
                    "(plain $ours_whole)" "(plain $ours_seam)" \
                    "$(at_least "$ss_whole" "$ss_seam" "$ours_whole" "$ours_seam") (vs plain)"
            done
        fi
    done
}

# A round trip of panorama $1 (width $2) through faces $3 into width $4 with
# filter $5 (ours) and interp $6 (ffmpeg's): writes $work/rt-ours.png and
# $work/rt-ffmpeg.png.
round_trip() {
    local pano=$1 width=$2 s=$3 back=$4 filter=$5 interp=$6
    ours "$pano" "$work/faces-ours.png" "$filter" 1 --to c6x1 --face-size "$s"
    ours "$work/faces-ours.png" "$work/rt-ours.png" "$filter" 1 --layout c6x1 --geometry centred \
        --width "$back"
    theirs "$pano" "$work/faces-ffmpeg.png" "input=e:output=c6x1:w=$((6 * s)):h=$s:interp=$interp"
    theirs "$work/faces-ffmpeg.png" "$work/rt-ffmpeg.png" \
        "input=c6x1:output=e:w=$back:h=$((back / 2)):interp=$interp"
}

echo
echo "PSNR (dB) against the truth, whole image / seams; ffmpeg is v360 with the same interpolation."
echo
row "direction" "sizes" "filter" "ours whole" "ours seams" "ffmpeg whole" "ffmpeg seams" "ours >= ffmpeg"
row "---" "---" "---" "---:" "---:" "---:" "---:" "---"

for s in 512 128; do
    cube=$(truth_cube "$s")
    for width in 2048 512; do
        finer=$(( width / 4 > s ? 1 : 0 ))
        measure "cube -> pano" "$s faces -> $width" "$(truth_panorama "$width")" score "$s" "$cube" \
            "--layout c6x1 --geometry centred --width $width" "input=c6x1:output=e:w=$width:h=$((width / 2))" "$finer"
        if [ "$s" = 128 ] && [ "$width" = 2048 ]; then
            for index in "${!our_filters[@]}"; do
                ours "$cube" "$work/crop-ours.png" "${our_filters[index]}" 1 --layout c6x1 --geometry centred --width 2048
                theirs "$cube" "$work/crop-ffmpeg.png" \
                    "input=c6x1:output=e:w=2048:h=1024:interp=${ffmpeg_interps[index]}"
                "$quality" crop "$root/docs/quality/corner-${our_filters[index]}.png" \
                    "$work/crop-ours.png" "$work/crop-ffmpeg.png" "$(truth_panorama 2048)"
            done
        fi
    done
done

for width in 2048 512; do
    for s in 512 128; do
        finer=$(( s > width / 4 ? 1 : 0 ))
        measure "pano -> cube" "$width -> $s faces" "$(truth_cube "$s")" score-cube "$s" \
            "$(truth_panorama "$width")" "--to c6x1 --face-size $s" \
            "input=e:output=c6x1:w=$((6 * s)):h=$s" "$finer"
    done
done

truth_back=$(truth_panorama 1024)
for index in "${!our_filters[@]}"; do
    round_trip "$(truth_panorama 2048)" 2048 512 1024 "${our_filters[index]}" "${ffmpeg_interps[index]}"
    read -r ours_whole ours_seam < <(score score "$truth_back" "$work/rt-ours.png" 512)
    read -r their_whole their_seam < <(score score "$truth_back" "$work/rt-ffmpeg.png" 512)
    row "round trip, scene" "2048 -> 512 faces -> 1024" "${our_filters[index]}" "$ours_whole" \
        "$ours_seam" "$their_whole" "$their_seam" \
        "$(at_least "$ours_whole" "$ours_seam" "$their_whole" "$their_seam")"
done

if compgen -G "$photos/*.exr" >/dev/null; then
    for photo in "$photos"/*.exr; do
        name=$(basename "$photo" .exr)
        ffmpeg -nostdin -v error -y -i "$photo" \
            -vf "zscale=transferin=linear:transfer=iec61966-2-1,format=rgb24,scale=1024:512" \
            "$work/photo-$name.png"
        ffmpeg -nostdin -v error -y -i "$work/photo-$name.png" -vf "scale=512:256:flags=area" \
            "$work/photo-$name-truth.png"
    done
    for index in "${!our_filters[@]}"; do
        filter=${our_filters[index]}
        scores=()
        for truth in "$work"/photo-*-truth.png; do
            round_trip "${truth%-truth.png}.png" 1024 256 512 "$filter" "${ffmpeg_interps[index]}"
            scores+=("$(score score "$truth" "$work/rt-ours.png" 256) $(score score "$truth" "$work/rt-ffmpeg.png" 256)")
        done
        printf "%s\n" "${scores[@]}" | awk -v filter="$filter" -v photos="${#scores[@]}" '
            { a += $1; b += $2; c += $3; d += $4; if ($1 + 0 < $3 + 0 || $2 + 0 < $4 + 0) lost++ }
            END {
                printf "| round trip, %d photographs | 1024 -> 256 faces -> 512 | %s | %.2f | %.2f | %.2f | %.2f | %s |\n",
                    photos, filter, a / NR, b / NR, c / NR, d / NR,
                    lost ? "no (" lost " of " photos ")" : "yes"
            }'
    done
fi

for s in 512 128; do
    sample=$work/hcross-$s.png
    "$build_dir/tools/make_sample_cross" "$sample" "$s"
    for width in 2048 512; do
        "$convert" "$sample" "$work/exact.png" --width "$width" --exact
        read -r ours_whole ours_seam < <(score score "$(truth_panorama "$width")" "$work/exact.png" "$s")
        row "cube -> pano, exact (sample cross)" "$s faces -> $width" "exact" "$ours_whole" \
            "$ours_seam" "" "" ""
    done
done
echo
echo "Crops of the lower front-right corner (face size 128 into 2048 x 1024; ours, ffmpeg's, the truth): $root/docs/quality/"
