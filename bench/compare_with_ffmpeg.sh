#!/usr/bin/env bash
# The whole-process comparison: the headless cube2latlon job (no DISPLAY: load,
# pass, save) against ffmpeg's own cube-map conversion of the same cross into the
# same 2048 x 1024 panorama (the six faces cropped into its 6x1 layout, v360 with
# nearest interpolation, PNG at compression level 0, one thread), timed with
# hyperfine and printed as ratios ours / ffmpeg; then the peak resident memory of
# the job on the sample and on a 16384 x 12288 cross (face size 4096).
#
# Usage: bench/compare_with_ffmpeg.sh [--large]
#   --large   also time the 16384 x 12288 cross against ffmpeg (slow)
# BUILD_DIR (default build/perf) is built in Release when anything is missing;
# RUNS (default 20) sets the hyperfine runs for the sample.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/install-deps.sh"
install_deps build bench

time_large=0
for argument in "$@"; do
    case $argument in
        --large) time_large=1 ;;
        *) echo "usage: $0 [--large]" >&2; exit 2 ;;
    esac
done

build_dir=${BUILD_DIR:-$root/build/perf}
runs=${RUNS:-20}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt"; then
    echo "$0: $build_dir is not a Release build; set BUILD_DIR to one" >&2
    exit 1
fi
cmake --build "$build_dir" -j2 --target cube2latlon make_sample_cross sample_cross >/dev/null

sample=$build_dir/sample/cubemap1.png
large=$build_dir/bench-data/cross4096.png
if [ ! -f "$large" ]; then
    echo "Rendering the 16384 x 12288 cross $large (a few minutes, once) ..."
    mkdir -p "$(dirname "$large")"
    "$build_dir/tools/make_sample_cross" "$large" 4096
fi

work=$(mktemp -d /tmp/c2l-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY  # the job runs headless: no window, no Escape test

# A folder holding a copy of the program and the cross it converts.
job_folder() {
    local folder=$work/$1
    mkdir -p "$folder"
    cp "$build_dir/app/cube2latlon" "$folder/"
    cp "$2" "$folder/cubemap1.png"
    echo "$folder"
}

# ffmpeg's conversion of the cross at $1 with face size $2 into $3. Its 6x1 layout
# takes the faces in the order right, left, up, down, front, back; in the cross
# those are the blocks (2,1), (0,1), (1,0), (1,2), (1,1) (the centre, which the
# panorama's middle column faces) and (3,1).
ffmpeg_command() {
    local s=$2
    local crops="[0:v]split=6[a][b][c][d][e][f]"
    crops+=";[a]crop=$s:$s:$((2 * s)):$s[r];[b]crop=$s:$s:0:$s[l]"
    crops+=";[c]crop=$s:$s:$s:0[u];[d]crop=$s:$s:$s:$((2 * s))[dn]"
    crops+=";[e]crop=$s:$s:$s:$s[fr];[f]crop=$s:$s:$((3 * s)):$s[bk]"
    local graph="$crops;[r][l][u][dn][fr][bk]hstack=inputs=6"
    graph+=",v360=input=c6x1:output=e:interp=near:w=2048:h=1024[out]"
    echo "ffmpeg -nostdin -v error -y -threads 1 -filter_threads 1 -filter_complex_threads 1" \
        "-i $1 -filter_complex '$graph' -map [out] -frames:v 1 -threads 1" \
        "-compression_level 0 $3"
}

# Width, height and bytes per pixel of a PNG, from its IHDR.
png_decoded_bytes() {
    local header
    header=$(od -A n -t u1 -j 16 -N 10 "$1" | tr -s ' ')
    read -r w0 w1 w2 w3 h0 h1 h2 h3 _ colour <<<"$header"
    local width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
    local height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
    local channels
    case $colour in 0) channels=1 ;; 6 | 4) channels=4 ;; *) channels=3 ;; esac
    local pitch=$(((width * channels + 3) / 4 * 4))
    echo $((pitch * height))
}

# Times both commands and prints the ratios ours / ffmpeg from hyperfine's CSV.
compare() {
    local label=$1 ours=$2 theirs=$3 count=$4
    local csv=$work/$label.csv
    echo
    echo "== $label: headless cube2latlon against ffmpeg ($count runs each)"
    hyperfine -N --warmup 2 --runs "$count" --export-csv "$csv" \
        --command-name "cube2latlon" "$ours" --command-name "ffmpeg" "$theirs"
    awk -F, -v label="$label" '
        NR == 2 { mean = $2; median = $4; cpu = $5 + $6; low = $7 }
        NR == 3 {
            printf "\n%s, ours / ffmpeg: mean %.3f  median %.3f  min %.3f  cpu (user+sys) %.3f\n",
                label, mean / $2, median / $4, low / $7, cpu / ($5 + $6)
            printf "%s, seconds: cube2latlon mean %.4f (cpu %.4f), ffmpeg mean %.4f (cpu %.4f)\n",
                label, mean, cpu, $2, $5 + $6
        }' "$csv"
}

# Peak resident memory of the job on the cross at $2 (face size $3), against the
# bound decoded source x 2 + the panorama + 16 MiB; ffmpeg's beside it.
peak_memory() {
    local label=$1 cross=$2 face_size=$3 folder
    folder=$(job_folder "memory-$face_size" "$cross")
    local ours_kib theirs_kib decoded
    ours_kib=$(/usr/bin/time -f %M "$folder/cube2latlon" 2>&1 >/dev/null | tail -n 1)
    theirs_kib=$(eval "/usr/bin/time -f %M $(ffmpeg_command "$folder/cubemap1.png" "$face_size" \
        "$folder/ffmpeg.png")" 2>&1 | tail -n 1)
    decoded=$(png_decoded_bytes "$cross")
    local bound=$((decoded * 2 + 2048 * 1024 * 3 + 16 * 1024 * 1024))
    awk -v label="$label" -v ours="$ours_kib" -v theirs="$theirs_kib" -v decoded="$decoded" \
        -v bound="$bound" 'BEGIN {
        printf "%s: peak RSS %.1f MiB (decoded source %.1f MiB, bound %.1f MiB: %s); ffmpeg %.1f MiB\n",
            label, ours / 1024, decoded / 1048576, bound / 1048576,
            ours * 1024 <= bound ? "within" : "OVER", theirs / 1024
    }'
}

sample_folder=$(job_folder sample "$sample")
compare "sample 2048 x 1536" "$sample_folder/cube2latlon" \
    "$(ffmpeg_command "$sample_folder/cubemap1.png" 512 "$sample_folder/ffmpeg.png")" "$runs"

if ((time_large)); then
    large_folder=$(job_folder large "$large")
    compare "large 16384 x 12288" "$large_folder/cube2latlon" \
        "$(ffmpeg_command "$large_folder/cubemap1.png" 4096 "$large_folder/ffmpeg.png")" 5
fi

echo
echo "== Peak resident memory of the headless job (/usr/bin/time, Maximum resident set size)"
peak_memory "sample 2048 x 1536" "$sample" 512
peak_memory "large 16384 x 12288" "$large" 4096
