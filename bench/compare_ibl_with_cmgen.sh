#!/usr/bin/env bash
# Lighting environments against Filament's cmgen, side by side on the same
# Radiance panorama (an OpenEXR photograph of ../shared/testdata/hdri made .hdr
# with oiiotool, since cmgen's OpenEXR reader refuses those files): the
# specular chain at face sizes 256 and 512, timed with hyperfine (ours on one
# thread and on every core, cmgen as it runs), printed as the ratio of CPU
# time ours / cmgen; then the harmonics' L00 of each against the exact
# integral over the panorama's pixels (each pixel's radiance times its solid
# angle times Y00, in double precision).
#
# Usage: bench/compare_ibl_with_cmgen.sh [PHOTOGRAPH.exr]   (default: night.exr)
# BUILD_DIR (default build/release) must hold a Release cube2latlon-convert;
# RUNS (default 3) sets the hyperfine runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/install-deps.sh"
install_deps build test bench
command -v cmgen >/dev/null || {
    apt-get install -y -qq --no-install-recommends libfilament-tools >/dev/null
}
photo=${1:-$root/../shared/testdata/hdri/night.exr}
build_dir=${BUILD_DIR:-$root/build/release}
convert=$build_dir/convert/cube2latlon-convert
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
oiiotool "$photo" -o "$work/source.hdr"

echo "processor: $(lscpu | grep 'Model name' | sed 's/Model name: *//')"
"$convert" --version | tail -1
for size in 256 512; do
    hyperfine --runs "$runs" --export-json "$work/time$size.json" \
        -n "ours, 1 thread" "$convert --to ibl --jobs 1 --face-size $size $work/source.hdr $work/ours.ktx2" \
        -n "ours, every core" "$convert --to ibl --face-size $size $work/source.hdr $work/ours.ktx2" \
        -n "cmgen" "cmgen -q --format=ktx --size=$size --deploy=$work/cmgen$size $work/source.hdr" >/dev/null
    /usr/bin/python3 - "$work/time$size.json" "$size" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
cmgen = runs["cmgen"]
for name in ("ours, 1 thread", "ours, every core"):
    ours = runs[name]
    print(f"face size {sys.argv[2]}, {name}: CPU {ours['user'] + ours['system']:.2f} s against cmgen's "
          f"{cmgen['user'] + cmgen['system']:.2f} s, ratio {(ours['user'] + ours['system']) / (cmgen['user'] + cmgen['system']):.3f}; "
          f"wall ratio {ours['mean'] / cmgen['mean']:.3f}")
PY
done

"$convert" --to sh "$work/source.hdr" "$work/ours.json"
/usr/bin/python3 - "$work/source.hdr" "$work/ours.json" "$work/cmgen256/sh.txt" <<'PY'
import json, math, re, sys
import numpy as np
import OpenImageIO as oiio
pixels = oiio.ImageBuf(sys.argv[1]).get_pixels(oiio.FLOAT).astype(np.float64)[..., :3]
height, width, _ = pixels.shape
edges = math.pi / 2 - np.arange(height + 1) / height * math.pi
solid = (2 * math.pi / width) * (np.sin(edges[:-1]) - np.sin(edges[1:]))
y00 = 0.28209479177387814
exact = (pixels * solid[:, None, None]).sum(axis=(0, 1)) * y00
ours = np.array(json.load(open(sys.argv[2]))["coefficients"][0])
# cmgen writes Filament's pre-scaled irradiance: L00 times A0 / pi times Y00's constant.
first = open(sys.argv[3]).readline()
cmgen = np.array([float(v) for v in re.findall(r"-?\d+\.\d+", first)[:3]]) / y00
for name, value in (("ours", ours), ("cmgen at 256", cmgen)):
    error = (value - exact) / exact * 100
    print(f"L00 {name}: {np.round(value, 5)} against the exact {np.round(exact, 5)}: "
          f"{np.round(error, 3)} %")
PY
