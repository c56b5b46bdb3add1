#!/usr/bin/env bash
# Video frames through the converter against ffmpeg's v360, side by side in
# one hyperfine run: a dual fisheye yuv4mpeg2 stream (4:2:0, 8 bits) into a
# 4096 x 2048 equirectangular one, bicubic, OUTPUT /dev/null (v360: -f null).
# Each tool runs on N and on 3 N frames, so the difference is the steady
# frame rate without either's set-up (our plan, v360's remap); printed as
# frames a second and as the ratio. One thread each (ffmpeg -threads 1
# -filter_threads 1, --jobs 1), then the converter on every core. Then the
# peak memory (/usr/bin/time -v) of a piped stream of FEW and MANY frames
# at MEMORY_SIZE, which stays flat in the number of frames.
#
# Usage: bench/stream_vs_v360.sh CONVERTER
# SIZE (default 4096x2048), FRAMES (default 4), RUNS (default 3), FEW (10),
# MANY (300), MEMORY_SIZE (default 2048x1024).
set -euo pipefail
convert=$(readlink -f "$1")
size=${SIZE:-4096x2048} frames=${FRAMES:-4} runs=${RUNS:-3}
few=${FEW:-10} many=${MANY:-300} memory_size=${MEMORY_SIZE:-2048x1024}
work=$(mktemp -d /tmp/c2l-stream-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
short=$frames long=$((3 * frames))
ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v $long -pix_fmt yuv420p \
    -f yuv4mpegpipe long.y4m
ffmpeg -v error -i long.y4m -frames:v $short -f yuv4mpegpipe short.y4m
cores=$(nproc)
v360() { echo "ffmpeg -v error -threads 1 -filter_threads 1 -i $1 -vf v360=dfisheye:e:interp=cubic:w=4096:h=2048 -f null -"; }
ours() { echo "$convert --from dfisheye --to equirect --width 4096 --jobs $2 $1 /dev/null"; }
hyperfine --runs "$runs" --export-json times.json \
    -n "v360 $short" "$(v360 short.y4m)" -n "v360 $long" "$(v360 long.y4m)" \
    -n "ours 1 $short" "$(ours short.y4m 1)" -n "ours 1 $long" "$(ours long.y4m 1)" \
    -n "ours $cores $short" "$(ours short.y4m "$cores")" -n "ours $cores $long" "$(ours long.y4m "$cores")" >&2
python3 - "$short" "$long" "$cores" <<'PY'
import json, sys
short, long, cores = sys.argv[1], sys.argv[2], sys.argv[3]
mean = {r["command"]: r["mean"] for r in json.load(open("times.json"))["results"]}
def rate(name):
    return (int(long) - int(short)) / (mean[f"{name} {long}"] - mean[f"{name} {short}"])
v360, one, every = rate("v360"), rate("ours 1"), rate(f"ours {cores}")
print(f"frames a second (steady): v360 -threads 1 {v360:.2f}, ours --jobs 1 {one:.2f} "
      f"({one / v360:.2f} x), ours --jobs {cores} {every:.2f} ({every / v360:.2f} x v360, "
      f"{every / one:.2f} x --jobs 1)")
for name in ("v360", "ours 1", f"ours {cores}"):
    print(f"{name}: {short} frames {mean[f'{name} {short}']:.2f} s, {long} frames "
          f"{mean[f'{name} {long}']:.2f} s")
PY
for count in $few $many; do
    peak=$( { ffmpeg -v error -f lavfi -i "testsrc2=size=$memory_size:rate=25" -frames:v "$count" \
                  -pix_fmt yuv420p -f yuv4mpegpipe - |
              /usr/bin/time -v "$convert" --from dfisheye --to equirect - /dev/null --format y4m \
                  >/dev/null; } 2>&1 | sed -n 's/.*Maximum resident set size (kbytes): //p')
    echo "peak memory, $count frames of $memory_size: $((peak / 1024)) MiB"
done
