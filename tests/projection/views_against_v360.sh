#!/usr/bin/env bash
# The views against ffmpeg's v360, both directions, on the sample scene: a
# panorama into each projection (ours and v360's, same size, same fields of
# view, nearest and bilinear), and v360's view back into a panorama (ours
# with --from P and v360's with input=P). Each pair must agree (PSNR over
# the part both show: a fisheye's circle's inner square, a view's coverage
# in the panorama) within what v360's half-pixel shift allows, and our image
# mirrored must score clearly worse, so the comparison can tell. Where v360
# reads no such input (perspective) the back is "-"; where a least is given
# for the round trip, our panorama into the view and back must agree with the
# panorama over the same region.
# Usage: views_against_v360.sh CONVERT MAKE_SAMPLE_CROSS
set -euo pipefail
convert=$1
make_sample_cross=$2
work=$(mktemp -d /tmp/c2l-views-v360-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$make_sample_cross" "$work/cross.png" 256 >/dev/null
"$convert" "$work/cross.png" "$work/pano.png" --geometry centred --width 1024 --filter bilinear

# PSNR of two images over region W:H:X:Y (both in RGB).
psnr() {
    ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi \
        "[0]format=rgb24,crop=$3[a];[1]format=rgb24,crop=$3[b];[a][b]psnr" -f null - 2>&1 |
        sed -n 's/.*average:\([^ ]*\).*/\1/p'
}
failures=0
# check WHAT OURS THEIRS REGION LEAST: ours close to theirs, mirrored far.
check() {
    local what=$1 ours=$2 theirs=$3 region=$4 least=$5
    ffmpeg -nostdin -v error -y -i "$ours" -vf hflip "$work/mirrored.png"
    local close far
    close=$(psnr "$ours" "$theirs" "$region")
    far=$(psnr "$work/mirrored.png" "$theirs" "$region")
    local verdict=ok
    if ! awk -v c="$close" -v f="$far" -v l="$least" 'BEGIN { exit !(c >= l && f <= c - 6) }'; then
        verdict=FAILED
        failures=$((failures + 1))
    fi
    printf '%-28s %6.2f dB (mirrored %6.2f, at least %s): %s\n' "$what" "$close" "$far" "$least" "$verdict"
}

# projection|size|our fields of view|v360's|region of the view compared|
# region of the panorama compared|least dB forward, nearest and bilinear|back|
# round trip
cases=(
    "flat|512x384|--h-fov 100 --v-fov 83.6226|:h_fov=100:v_fov=83.6226|512:384:0:0|228:142:398:185|24 32|30"
    "fisheye|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:76:76|480:280:272:116|22 30|30"
    "dfisheye|1024x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:588:76|1024:280:0:116|22 30|26"
    "sg|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|512:512:0:0|480:280:272:116|22 30|30"
    "equisolid|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:76:76|480:280:272:116|22 30|30"
    "og|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:76:76|360:240:332:136|22 30|28"
    "cylindrical|512x384|--h-fov 180 --v-fov 99.4288|:h_fov=180:v_fov=99.4288|512:384:0:0|480:240:272:136|24 32|30"
    "mercator|512x512||:h_fov=360|512:512:0:0|1024:320:0:96|24 32|30"
    "hequirect|512x512|||512:512:0:0|500:500:262:6|24 32|30"
    "eac|768x512|||768:512:0:0|1024:512:0:0|30 36|45"
    "sinusoidal|512x256|||358:128:77:64|640:320:192:96|26 36|36"
    "hammer|512x256|||360:180:76:38|800:400:112:56|32 38|28|30"
    "cylindricalea|512x256|||512:256:0:0|1024:400:0:56|28 34|35|31"
    "pannini|512x512|--h-fov 106.2602 --v-fov 90|:h_fov=1|512:512:0:0|280:200:372:156|34 40|42|37"
    "perspective|512x512|||360:360:76:76|340:240:342:136|34 40|-|36"
    "barrel|640x256|||640:256:0:0|1024:512:0:0|32 36|26|30"
    "barrelsplit|768x512|||768:512:0:0|1024:512:0:0|34 36|28|35"
    "ball|512x512|||360:360:76:76|600:400:212:56|32 38|36|34"
    "tetrahedron|512x512|||512:512:0:0|1024:512:0:0|30 36|29|33"
    "octahedron|512x512|||512:512:0:0|1024:512:0:0|30 35|32|35"
    "tsp|512x512|||512:512:0:0|1024:512:0:0|32 38|27|29"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name size ours_fov theirs_fov view_region pano_region least back round <<<"$entry"
    w=${size%x*} h=${size#*x}
    read -r least_nearest least_linear <<<"$least"
    for filter in nearest bilinear; do
        interp=near
        least_now=$least_nearest
        if [ $filter = bilinear ]; then interp=line least_now=$least_linear; fi
        # shellcheck disable=SC2086
        "$convert" --from e --to "$name" "$work/pano.png" "$work/ours.png" --width "$w" \
            --height "$h" --filter $filter $ours_fov
        ffmpeg -nostdin -v error -y -i "$work/pano.png" \
            -vf "v360=input=e:output=$name:w=$w:h=$h:interp=$interp$theirs_fov" "$work/theirs.png"
        check "e -> $name, $filter" "$work/ours.png" "$work/theirs.png" "$view_region" "$least_now"
    done
    # shellcheck disable=SC2001
    in_fov=$(sed 's/--/--in-/g' <<<"$ours_fov")
    if [ -n "$round" ]; then
        # shellcheck disable=SC2086
        "$convert" --from "$name" --to e "$work/ours.png" "$work/round.png" --width 1024 \
            --filter bilinear $in_fov
        # The round trip has no peer: our own view mirrored stands for the far one.
        check "e -> $name -> e" "$work/round.png" "$work/pano.png" "$pano_region" "$round"
    fi
    if [ "$back" = - ]; then
        continue
    fi
    # Back: v360's view into a panorama, by both.
    ffmpeg -nostdin -v error -y -i "$work/pano.png" \
        -vf "v360=input=e:output=$name:w=$w:h=$h:interp=line$theirs_fov" "$work/view.png"
    # shellcheck disable=SC2086
    "$convert" --from "$name" --to e "$work/view.png" "$work/ours.png" --width 1024 \
        --filter bilinear $in_fov
    their_in_fov=$(sed 's/:\([hv]\)_fov/:i\1_fov/g' <<<"$theirs_fov")
    ffmpeg -nostdin -v error -y -i "$work/view.png" \
        -vf "v360=input=$name:output=e:w=1024:h=512:interp=line$their_in_fov" "$work/theirs.png"
    check "$name -> e, bilinear" "$work/ours.png" "$work/theirs.png" "$pano_region" "$back"
done
# The filters beyond bilinear that v360 has too, each way on one view, under
# v360's words for them.
for filter in lagrange9 spline16 gaussian mitchell; do
    "$convert" --from e --to flat "$work/pano.png" "$work/ours.png" --width 512 --height 384 \
        --filter $filter --h-fov 100 --v-fov 83.6226
    ffmpeg -nostdin -v error -y -i "$work/pano.png" \
        -vf "v360=input=e:output=flat:w=512:h=384:interp=$filter:h_fov=100:v_fov=83.6226" \
        "$work/theirs.png"
    check "e -> flat, $filter" "$work/ours.png" "$work/theirs.png" 512:384:0:0 38
    ffmpeg -nostdin -v error -y -i "$work/pano.png" \
        -vf "v360=input=e:output=eac:w=768:h=512:interp=$filter" "$work/view.png"
    "$convert" --from eac --to e "$work/view.png" "$work/ours.png" --width 1024 --filter $filter
    ffmpeg -nostdin -v error -y -i "$work/view.png" \
        -vf "v360=input=eac:output=e:w=1024:h=512:interp=$filter" "$work/theirs.png"
    check "eac -> e, $filter" "$work/ours.png" "$work/theirs.png" 1024:512:0:0 42
done
# The turn's order, the mirrors and the offset, as v360 has them, on a flat view.
turns=(
    "--yaw 30 --pitch 20 --roll 10 --rorder rpy|:yaw=30:pitch=20:roll=10:rorder=rpy"
    "--yaw 40 --h-flip|:yaw=40:h_flip=1"
    "--pitch 30 --v-flip|:pitch=30:v_flip=1"
    "--yaw 20 --d-flip|:yaw=20:d_flip=1"
    "--h-offset 0.3 --v-offset -0.2|:h_offset=0.3:v_offset=-0.2"
)
for entry in "${turns[@]}"; do
    IFS='|' read -r ours theirs <<<"$entry"
    # shellcheck disable=SC2086
    "$convert" --from e --to flat "$work/pano.png" "$work/ours.png" --width 512 --height 384 \
        --filter bilinear --h-fov 100 --v-fov 83.6226 $ours
    ffmpeg -nostdin -v error -y -i "$work/pano.png" \
        -vf "v360=input=e:output=flat:w=512:h=384:interp=line:h_fov=100:v_fov=83.6226$theirs" \
        "$work/theirs.png"
    check "e -> flat, $ours" "$work/ours.png" "$work/theirs.png" 512:384:0:0 34
done
exit $((failures > 0))
