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
# panorama over the same region. Then the filters, the turns and the options
# of a cube map, a stereo pair and the frame, each as one pair of calls.
# The cases run in parallel, one per core, each in its own folder; their
# lines are printed in the table's order once all have run.
# Usage: views_against_v360.sh CONVERT MAKE_SAMPLE_CROSS
set -euo pipefail
convert=$1
make_sample_cross=$2
work=$(mktemp -d /tmp/c2l-views-v360-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$make_sample_cross" "$work/cross.png" 256 >/dev/null
"$convert" "$work/cross.png" "$work/pano.png" --geometry centred --width 1024 --filter bilinear
export convert work

# The cases run one per core, so each ffmpeg keeps to one thread: v360 and the
# decoders otherwise start a thread per core in every case at once.
ffmpeg() { command ffmpeg -filter_threads 1 -filter_complex_threads 1 -threads 1 "$@"; }

# PSNR of two images over region W:H:X:Y (both in RGB).
psnr() {
    ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi \
        "[0]format=rgb24,crop=$3[a];[1]format=rgb24,crop=$3[b];[a][b]psnr" -f null - 2>&1 |
        sed -n 's/.*average:\([^ ]*\).*/\1/p'
}
# check WHAT OURS THEIRS REGION LEAST: ours close to theirs, mirrored far.
check() {
    local what=$1 ours=$2 theirs=$3 region=$4 least=$5
    ffmpeg -nostdin -v error -y -i "$ours" -vf hflip "$here/mirrored.png"
    local close far
    close=$(psnr "$ours" "$theirs" "$region")
    far=$(psnr "$here/mirrored.png" "$theirs" "$region")
    local verdict=ok
    if ! awk -v c="$close" -v f="$far" -v l="$least" 'BEGIN { exit !(c >= l && f <= c - 6) }'; then
        verdict=FAILED
    fi
    printf '%-44s %6.2f dB (mirrored %6.2f, at least %s): %s\n' "$what" "$close" "$far" "$least" "$verdict"
}

# One projection: into the view by both, nearest and bilinear; our round
# trip; v360's view back into a panorama by both.
view_case() {
    local name=$1 size=$2 ours_fov=$3 theirs_fov=$4 view_region=$5 pano_region=$6 least=$7
    local back=$8 round=$9
    local w=${size%x*} h=${size#*x} least_nearest least_linear
    read -r least_nearest least_linear <<<"$least"
    for filter in nearest bilinear; do
        local interp=near least_now=$least_nearest
        if [ "$filter" = bilinear ]; then interp=line least_now=$least_linear; fi
        # shellcheck disable=SC2086
        "$convert" --from e --to "$name" "$work/pano.png" "$here/ours.png" --width "$w" \
            --height "$h" --filter $filter $ours_fov
        ffmpeg -nostdin -v error -y -i "$work/pano.png" \
            -vf "v360=input=e:output=$name:w=$w:h=$h:interp=$interp$theirs_fov" "$here/theirs.png"
        check "e -> $name, $filter" "$here/ours.png" "$here/theirs.png" "$view_region" "$least_now"
    done
    local in_fov
    # shellcheck disable=SC2001
    in_fov=$(sed 's/--/--in-/g' <<<"$ours_fov")
    if [ -n "$round" ]; then
        # shellcheck disable=SC2086
        "$convert" --from "$name" --to e "$here/ours.png" "$here/round.png" --width 1024 \
            --filter bilinear $in_fov
        # The round trip has no peer: our own view mirrored stands for the far one.
        check "e -> $name -> e" "$here/round.png" "$work/pano.png" "$pano_region" "$round"
    fi
    if [ "$back" = - ]; then
        return
    fi
    ffmpeg -nostdin -v error -y -i "$work/pano.png" \
        -vf "v360=input=e:output=$name:w=$w:h=$h:interp=line$theirs_fov" "$here/view.png"
    # shellcheck disable=SC2086
    "$convert" --from "$name" --to e "$here/view.png" "$here/ours.png" --width 1024 \
        --filter bilinear $in_fov
    local their_in_fov
    their_in_fov=$(sed 's/:\([hv]\)_fov/:i\1_fov/g' <<<"$theirs_fov")
    ffmpeg -nostdin -v error -y -i "$here/view.png" \
        -vf "v360=input=$name:output=e:w=1024:h=512:interp=line$their_in_fov" "$here/theirs.png"
    check "$name -> e, bilinear" "$here/ours.png" "$here/theirs.png" "$pano_region" "$back"
}

# One pair of calls on one source: ours with its options, v360 with its own.
# SOURCE is "pano", or v360's options making the source from the panorama.
pair_case() {
    local what=$1 source=$2 ours=$3 theirs=$4 region=$5 least=$6 extension=${7:-png}
    local input=$work/pano.png
    if [ "$source" != pano ]; then
        input=$here/source.png
        ffmpeg -nostdin -v error -y -i "$work/pano.png" -vf "v360=$source" "$input"
    fi
    # shellcheck disable=SC2086
    "$convert" "$input" "$here/ours.$extension" $ours
    ffmpeg -nostdin -v error -y -i "$input" -vf "v360=$theirs" "$here/theirs.$extension"
    check "$what" "$here/ours.$extension" "$here/theirs.$extension" "$region" "$least"
}

# Case N, KIND|FIELDS...: run in its own folder, its lines kept for the end.
run_case() {
    local number=$1 kind rest
    IFS='|' read -r kind rest <<<"$2"
    here=$work/case-$number
    mkdir -p "$here"
    local -a fields
    IFS='|' read -r -a fields <<<"$rest"
    if ! "${kind}_case" "${fields[@]}" >"$here/report" 2>&1; then
        echo "case $number ($rest) did not run: FAILED" >>"$here/report"
    fi
}
export -f ffmpeg psnr check view_case pair_case run_case

# view|projection|size|our fields of view|v360's|region of the view compared|
# region of the panorama compared|least dB forward, nearest and bilinear|back|
# round trip
cases=(
    "view|flat|512x384|--h-fov 100 --v-fov 83.6226|:h_fov=100:v_fov=83.6226|512:384:0:0|228:142:398:185|24 32|30|"
    "view|fisheye|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:76:76|480:280:272:116|22 30|30|"
    "view|dfisheye|1024x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:588:76|1024:280:0:116|22 30|26|"
    "view|sg|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|512:512:0:0|480:280:272:116|22 30|30|"
    "view|equisolid|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:76:76|480:280:272:116|22 30|30|"
    "view|og|512x512|--h-fov 180 --v-fov 180|:h_fov=180:v_fov=180|360:360:76:76|360:240:332:136|22 30|28|"
    "view|cylindrical|512x384|--h-fov 180 --v-fov 99.4288|:h_fov=180:v_fov=99.4288|512:384:0:0|480:240:272:136|24 32|30|"
    "view|mercator|512x512||:h_fov=360|512:512:0:0|1024:320:0:96|24 32|30|"
    "view|hequirect|512x512|||512:512:0:0|500:500:262:6|24 32|30|"
    "view|eac|768x512|||768:512:0:0|1024:512:0:0|30 36|45|"
    "view|sinusoidal|512x256|||358:128:77:64|640:320:192:96|26 36|36|"
    "view|hammer|512x256|||360:180:76:38|800:400:112:56|32 38|28|30"
    "view|cylindricalea|512x256|||512:256:0:0|1024:400:0:56|28 34|35|31"
    "view|pannini|512x512|--h-fov 106.2602 --v-fov 90|:h_fov=1|512:512:0:0|280:200:372:156|34 40|42|37"
    "view|perspective|512x512|||360:360:76:76|340:240:342:136|34 40|-|36"
    "view|barrel|640x256|||640:256:0:0|1024:512:0:0|32 36|26|30"
    "view|barrelsplit|768x512|||768:512:0:0|1024:512:0:0|34 36|28|35"
    "view|ball|512x512|||360:360:76:76|600:400:212:56|32 38|36|34"
    "view|tetrahedron|512x512|||512:512:0:0|1024:512:0:0|30 36|29|33"
    "view|octahedron|512x512|||512:512:0:0|1024:512:0:0|30 35|32|35"
    "view|tsp|512x512|||512:512:0:0|1024:512:0:0|32 38|27|29"
)
# The filters beyond bilinear that v360 has too, each way on one view, under
# v360's words for them.
flat='--from e --to flat --width 512 --height 384 --h-fov 100 --v-fov 83.6226'
their_flat='input=e:output=flat:w=512:h=384:h_fov=100:v_fov=83.6226'
for filter in lagrange9 spline16 gaussian mitchell; do
    cases+=("pair|e -> flat, $filter|pano|$flat --filter $filter|$their_flat:interp=$filter|512:384:0:0|38"
        "pair|eac -> e, $filter|input=e:output=eac:w=768:h=512:interp=$filter|--from eac --to e --width 1024 --filter $filter|input=eac:output=e:w=1024:h=512:interp=$filter|1024:512:0:0|42")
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
    cases+=("pair|e -> flat, $ours|pano|$flat --filter bilinear $ours|$their_flat:interp=line$theirs|512:384:0:0|34")
done

# How the files pack their frames: the source mirrored and transposed, the
# result transposed, a cube map's faces in another order and turned, as v360
# reads and writes them.
frames=(
    "e -> flat, --ih-flip|pano|$flat --yaw 30 --filter bilinear --ih-flip|$their_flat:yaw=30:interp=line:ih_flip=1|512:384:0:0|40"
    "e -> flat, --iv-flip|pano|$flat --yaw 30 --filter bilinear --iv-flip|$their_flat:yaw=30:interp=line:iv_flip=1|512:384:0:0|40"
    "e' -> flat, --in-trans --ih-flip|input=e:output=e:w=512:h=1024:out_trans=1|$flat --yaw 30 --filter bilinear --in-trans --ih-flip|$their_flat:yaw=30:interp=line:in_trans=1:ih_flip=1|512:384:0:0|38"
    "e -> flat, --out-trans|pano|$flat --yaw 30 --filter bilinear --out-trans|$their_flat:yaw=30:interp=line:out_trans=1|512:384:0:0|40"
    "e -> c3x2, --out-forder --out-frot|pano|--to c3x2 --width 768 --height 512 --filter bilinear --out-forder dbfrlu --out-frot 123012|input=e:output=c3x2:w=768:h=512:interp=line:out_forder=dbfrlu:out_frot=123012|768:512:0:0|38"
    "e -> c6x1, --out-forder --yaw|pano|--to c6x1 --width 1536 --filter bilinear --yaw 40 --out-forder fbudlr|input=e:output=c6x1:w=1536:h=256:interp=line:yaw=40:out_forder=fbudlr|1536:256:0:0|38"
    "e -> c1x6, --out-frot --out-trans|pano|--to c1x6 --face-size 256 --filter bilinear --out-frot 012301 --out-trans|input=e:output=c1x6:w=1536:h=256:interp=line:out_frot=012301:out_trans=1|1536:256:0:0|38"
    "c3x2 -> e, --in-forder --in-frot|input=e:output=c3x2:w=768:h=512:interp=line:out_forder=dbfrlu:out_frot=123012|--from c3x2 --to e --width 1024 --filter bilinear --in-forder dbfrlu --in-frot 123012|input=c3x2:output=e:w=1024:h=512:interp=line:in_forder=dbfrlu:in_frot=123012|1024:512:0:0|42"
    "c6x1 -> flat, --in-frot --iv-flip|input=e:output=c6x1:w=1536:h=256:interp=line:out_frot=303030|--from c6x1 --to flat --width 512 --height 384 --h-fov 100 --v-fov 83.6226 --filter bilinear --in-frot 303030 --iv-flip|input=c6x1:output=flat:w=512:h=384:h_fov=100:v_fov=83.6226:interp=line:in_frot=303030:iv_flip=1|512:384:0:0|40"
)
for entry in "${frames[@]}"; do
    cases+=("pair|$entry")
done

cores=$(nproc 2>/dev/null || echo 2)
for index in "${!cases[@]}"; do
    printf '%s\0%s\0' "$index" "${cases[$index]}"
done | xargs -0 -P "$cores" -n 2 bash -c 'run_case "$1" "$2"' _
failures=0
for index in "${!cases[@]}"; do
    cat "$work/case-$index/report"
    failures=$((failures + $(grep -c FAILED "$work/case-$index/report" || true)))
done
echo "$failures of the comparisons failed"
exit $((failures > 0))
