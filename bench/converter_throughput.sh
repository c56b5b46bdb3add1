#!/usr/bin/env bash
# Whole-process throughput of cube2latlon-convert, timed with hyperfine:
#  1. --jobs scaling: the 8192 x 6144 cross (face size 2048) into panoramas 2048
#     to 16384 wide with --jobs 1, 2 and every usable core, printed as ratios to
#     --jobs 1. OUTPUT is /dev/null (written directly, no temporary, no disk), so
#     the figures are load + pass + encode.
#  2. A batch of twenty small crosses (512 x 384) in one --out-dir run against
#     twenty separate runs, both at the default --jobs.
#  3. The converter against ffmpeg's cube-map conversion of the sample
#     (2048 x 1536 into 2048 x 1024, nearest, PNG level 0) at the same thread
#     count, 1 and 2.
# The machine may be shared: read ratios, not seconds.
#
# Usage: bench/converter_throughput.sh
# BUILD_DIR (default build/perf) is built in Release when anything is missing;
# RUNS (default 5) sets the hyperfine runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/install-deps.sh"
install_deps build bench

build_dir=${BUILD_DIR:-$root/build/perf}
runs=${RUNS:-5}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt"; then
    echo "$0: $build_dir is not a Release build; set BUILD_DIR to one" >&2
    exit 1
fi
cmake --build "$build_dir" -j2 --target cube2latlon-convert make_sample_cross sample_cross >/dev/null
convert=$build_dir/convert/cube2latlon-convert
cores=$(nproc)

large=$build_dir/bench-data/cross2048.png
if [ ! -f "$large" ]; then
    echo "Rendering the 8192 x 6144 cross $large (once) ..."
    mkdir -p "$(dirname "$large")"
    "$build_dir/tools/make_sample_cross" "$large" 2048
fi

work=$(mktemp -d /tmp/c2l-throughput-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Prints each command's mean as a ratio to the first command's, from hyperfine's CSV.
ratios() {
    awk -F, -v label="$1" '
        NR == 2 { base = $2 }
        NR >= 2 { printf "%s: %-40s mean %8.4f s  ratio %.3f\n", label, $1, $2, $2 / base }' "$2"
}

echo "== --jobs scaling on $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), $cores usable cores"
for width in 2048 4096 8192 16384; do
    csv=$work/jobs-$width.csv
    jobs_list="1 2"
    if [ "$cores" -gt 2 ]; then jobs_list="1 2 $cores"; fi
    commands=()
    for jobs in $jobs_list; do
        commands+=(--command-name "--jobs $jobs" "$convert $large /dev/null --width $width --jobs $jobs")
    done
    hyperfine -N --warmup 1 --runs "$runs" --export-csv "$csv" "${commands[@]}" >/dev/null
    ratios "width $width" "$csv"
done

echo
echo "== Twenty small crosses: one batch against twenty runs"
mkdir -p "$work/small" "$work/batch" "$work/separate"
"$build_dir/tools/make_sample_cross" "$work/small/c01.png" 128
for i in $(seq -w 2 20); do cp "$work/small/c01.png" "$work/small/c$i.png"; done
separate="for f in $work/small/*.png; do $convert \$f $work/separate/\$(basename \$f) || exit 1; done"
hyperfine --warmup 1 --runs "$runs" --export-csv "$work/batch.csv" \
    --command-name "twenty runs" "$separate" \
    --command-name "one batch" "$convert --out-dir $work/batch $work/small/*.png" >/dev/null
ratios "batch" "$work/batch.csv"
for f in "$work"/small/*.png; do cmp "$work/batch/$(basename "$f")" "$work/separate/$(basename "$f")"; done

echo
echo "== The sample against ffmpeg at the same thread count"
sample=$build_dir/sample/cubemap1.png
s=512
crops="[0:v]split=6[a][b][c][d][e][f]"
crops+=";[a]crop=$s:$s:$((2 * s)):$s[r];[b]crop=$s:$s:0:$s[l]"
crops+=";[c]crop=$s:$s:$s:0[u];[d]crop=$s:$s:$s:$((2 * s))[dn]"
crops+=";[e]crop=$s:$s:$s:$s[fr];[f]crop=$s:$s:$((3 * s)):$s[bk]"
graph="$crops;[r][l][u][dn][fr][bk]hstack=inputs=6"
graph+=",v360=input=c6x1:output=e:interp=near:w=2048:h=1024[out]"
for threads in 1 2; do
    ffmpeg="ffmpeg -nostdin -v error -y -threads $threads -filter_threads $threads"
    ffmpeg+=" -filter_complex_threads $threads -i $sample -filter_complex '$graph' -map [out]"
    ffmpeg+=" -frames:v 1 -threads $threads -compression_level 0 $work/ffmpeg.png"
    hyperfine --warmup 2 --runs $((runs * 4)) --export-csv "$work/ffmpeg-$threads.csv" \
        --command-name "cube2latlon-convert --jobs $threads" \
        "$convert $sample $work/ours.png --jobs $threads" \
        --command-name "ffmpeg -threads $threads" "$ffmpeg" >/dev/null
    ratios "$threads thread(s), ffmpeg / ours" "$work/ffmpeg-$threads.csv"
done
