#!/usr/bin/env bash
# The way back against ffmpeg: cube2latlon-convert --to c6x1 against ffmpeg's
# v360=e:c6x1, both with nearest interpolation, one thread, from the same
# 4096 x 2048 panorama (the sample, converted with the centred geometry) into a
# 6144 x 1024 cube map (face size 1024) written as PNG at compression level 0,
# timed with hyperfine as whole jobs (load, pass, save) and printed as ratios
# ours / ffmpeg. Then, face by face, how close the two cube maps are (PSNR): the
# same faces the same way round differ only where the two roundings disagree.
#
# Usage: bench/compare_to_cube_with_ffmpeg.sh
# BUILD_DIR (default build/perf) is built in Release when anything is missing;
# RUNS (default 10) sets the hyperfine runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/install-deps.sh"
install_deps build bench

build_dir=${BUILD_DIR:-$root/build/perf}
runs=${RUNS:-10}
face_size=1024
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt"; then
    echo "$0: $build_dir is not a Release build; set BUILD_DIR to one" >&2
    exit 1
fi
cmake --build "$build_dir" -j2 --target cube2latlon-convert sample_cross >/dev/null
convert=$build_dir/convert/cube2latlon-convert

work=$(mktemp -d /tmp/c2l-compare-cube-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$convert" "$build_dir/sample/cubemap1.png" "$work/panorama.png" --geometry centred \
    --width $((4 * face_size))

ours="$convert --to c6x1 $work/panorama.png $work/ours.png --face-size $face_size"
theirs="ffmpeg -nostdin -v error -y -threads 1 -filter_threads 1 -i $work/panorama.png"
theirs+=" -vf v360=input=e:output=c6x1:interp=near:w=$((6 * face_size)):h=$face_size"
theirs+=" -frames:v 1 -threads 1 -compression_level 0 $work/ffmpeg.png"

csv=$work/times.csv
echo "== panorama 4096 x 2048 into c6x1, face size $face_size ($runs runs each)"
hyperfine -N --warmup 1 --runs "$runs" --export-csv "$csv" \
    --command-name "cube2latlon-convert --to c6x1" "$ours" --command-name "ffmpeg v360" "$theirs"
awk -F, '
    NR == 2 { mean = $2; median = $4; cpu = $5 + $6; low = $7 }
    NR == 3 {
        printf "\nours / ffmpeg: mean %.3f  median %.3f  min %.3f  cpu (user+sys) %.3f\n",
            mean / $2, median / $4, low / $7, cpu / ($5 + $6)
        printf "seconds: cube2latlon-convert mean %.4f (cpu %.4f), ffmpeg mean %.4f (cpu %.4f)\n",
            mean, cpu, $2, $5 + $6
    }' "$csv"
"$convert" --to c6x1 "$work/panorama.png" "$work/ours.png" --face-size $face_size --time

echo
echo "== the same faces: PSNR of each face, ours against ffmpeg's"
for index in 0 1 2 3 4 5; do
    name=(right left up down front back)
    crop="crop=$face_size:$face_size:$((index * face_size)):0"
    psnr=$(ffmpeg -nostdin -hide_banner -i "$work/ours.png" -i "$work/ffmpeg.png" \
        -lavfi "[0]$crop[a];[1]$crop[b];[a][b]psnr" -f null - 2>&1 | grep -o 'average:[0-9.inf]*')
    echo "${name[$index]}: $psnr dB"
done
