#!/usr/bin/env bash
# A pannellum tile set both ways, side by side: pannellum's own
# utils/multires/generate.py (nona from Debian's hugin-tools, then Pillow from
# Debian resizing each face; the script read from npm's pannellum package into
# the build folder) against cube2latlon-convert --to tiles, on the same 8192 x
# 4096 JPEG (the city photograph made that wide by the converter), with the
# same cube size, tile size and quality; hyperfine, printed as a ratio
# ours / generate.py. Then the peak resident memory of ours at 8192 and 16384
# wide.
#
# Usage: bench/compare_tiles_with_generate.sh
# BUILD_DIR (default build/perf) is built in Release when anything is missing;
# RUNS (default 3) sets the hyperfine runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/install-deps.sh"
install_deps build bench tiles-bench

build_dir=${BUILD_DIR:-$root/build/perf}
runs=${RUNS:-3}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build_dir" -j2 --target cube2latlon-convert >/dev/null
converter=$build_dir/convert/cube2latlon-convert

work=$build_dir/tiles-bench
mkdir -p "$work"
if [ ! -f "$work/node_modules/pannellum/utils/multires/generate.py" ]; then
    (cd "$work" && npm install --no-audit --no-fund --loglevel=error pannellum@2.5.7 >/dev/null)
fi
generate=$work/node_modules/pannellum/utils/multires/generate.py
photograph=$root/../shared/testdata/hdri/city.exr
for width in 8192 16384; do
    [ -f "$work/pano$width.jpg" ] ||
        "$converter" "$photograph" "$work/pano$width.jpg" --width "$width" --quality 92
done

# generate.py's own cube size for 8192 wide: 8 * int(8192 / pi / 8).
cube=2600
cd "$work"
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores;" \
    "$("$converter" --version | sed -n 's/^cpu path: //p')"
hyperfine --runs "$runs" --warmup 1 --export-json "$work/tiles.json" \
    --prepare "rm -rf $work/generated $work/ours" \
    -n generate.py "/usr/bin/python3 $generate -o $work/generated -c $cube -s 512 -q 75 $work/pano8192.jpg" \
    -n cube2latlon "$converter --to tiles $work/pano8192.jpg $work/ours --face-size $cube --tile-size 512 --quality 75"
/usr/bin/python3 - "$work/tiles.json" <<'PYTHON'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["cube2latlon"]["mean"] / results["generate.py"]["mean"]
print(f"wall time, cube2latlon / generate.py: {ratio:.3f}")
PYTHON
# The same files, tile for tile.
(cd "$work/generated" && find . -name '*.jpg' | sort) > "$work/generated.list"
(cd "$work/ours" && find . -name '*.jpg' | sort) > "$work/ours.list"
if diff -q "$work/generated.list" "$work/ours.list" >/dev/null; then
    echo "the same $(wc -l < "$work/ours.list") files as generate.py writes"
else
    echo "files differ from generate.py's:"; diff "$work/generated.list" "$work/ours.list" | head
fi
for width in 8192 16384; do
    rm -rf "$work/ours$width"
    /usr/bin/time -f "peak resident memory at $width wide: %M KiB" \
        "$converter" --to tiles "$work/pano$width.jpg" "$work/ours$width" 2>&1 | tail -1
done
