#!/usr/bin/env bash
# The views against ffmpeg: cube2latlon-convert --from e --to flat, fisheye,
# cylindrical, mercator, sg, equisolid, og, hequirect and eac against ffmpeg's v360=e:<the same>, both bilinear,
# from the same 4096 x 2048 panorama (the sample, converted with the centred
# geometry) into 1280 x 960 views of the same fields of view, and how close
# the two are (PSNR over the whole image; fisheye's corners, black in ours
# and shown by v360, are cropped to the circle's square's inner part). The two
# differ by v360's half-pixel shift across a fisheye and by rounding.
#
# Usage: bench/compare_views_with_ffmpeg.sh
# BUILD_DIR (default build/perf) is built in Release when anything is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/install-deps.sh"
install_deps build bench

build_dir=${BUILD_DIR:-$root/build/perf}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build_dir" -j2 --target cube2latlon-convert sample_cross >/dev/null
convert=$build_dir/convert/cube2latlon-convert

work=$(mktemp -d /tmp/c2l-compare-views-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$convert" "$build_dir/sample/cubemap1.png" "$work/panorama.png" --geometry centred --width 4096

w=1280 h=960
# projection, our fields of view, v360's, the region compared
cases=(
    "flat|--h-fov 100|h_fov=100:v_fov=83.6226|$w:$h:0:0"
    "fisheye|--h-fov 180|h_fov=180:v_fov=135|640:640:320:160"
    "cylindrical|--h-fov 180|h_fov=180:v_fov=99.4288|$w:$h:0:0"
    "mercator||h_fov=360|$w:$h:0:0"
    "sg|--h-fov 180 --v-fov 135|h_fov=180:v_fov=135|$w:$h:0:0"
    "equisolid|--h-fov 180 --v-fov 135|h_fov=180:v_fov=135|640:640:320:160"
    "og|--h-fov 180 --v-fov 135|h_fov=180:v_fov=135|640:640:320:160"
    "hequirect||h_fov=180|$w:$h:0:0"
    "eac||h_fov=360|$w:$h:0:0"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name ours_fov theirs_fov region <<<"$entry"
    # shellcheck disable=SC2086
    "$convert" --from e --to "$name" "$work/panorama.png" "$work/ours.png" --width $w \
        --height $h --filter bilinear $ours_fov
    ffmpeg -nostdin -v error -y -i "$work/panorama.png" \
        -vf "v360=input=e:output=$name:$theirs_fov:w=$w:h=$h:interp=line" "$work/theirs.png"
    psnr=$(ffmpeg -nostdin -hide_banner -i "$work/ours.png" -i "$work/theirs.png" \
        -lavfi "[0]crop=$region[a];[1]crop=$region[b];[a][b]psnr" -f null - 2>&1 |
        sed -n 's/.*average:\([^ ]*\).*/\1/p')
    echo "$name: PSNR ours against v360 ${psnr} dB"
done
