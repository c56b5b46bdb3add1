#!/bin/bash
# A tile set in a real web viewer: installs the viewers (npm, pinned by
# package.json beside this script) into BUILD/viewers once, makes a 2048-wide
# panorama from a photograph with the converter, and runs viewer_check.mjs.
#   run_viewer_check.sh CONVERTER BUILD VIEWER PHOTOGRAPH [MIN_PSNR]
set -euo pipefail
converter=$1 build=$2 viewer=$3 photograph=$4 min_psnr=${5:-30}
here=$(cd "$(dirname "$0")" && pwd)
modules=$build/viewers
if ! cmp -s "$here/package.json" "$modules/package.json" || [ ! -d "$modules/node_modules" ]; then
    mkdir -p "$modules"
    cp "$here/package.json" "$modules/package.json"
    (cd "$modules" && npm install --no-audit --no-fund --loglevel=error >/dev/null)
fi
work=$build/viewer-check-$viewer
rm -rf "$work"
mkdir -p "$work"
"$converter" "$photograph" "$work/pano.jpg" --width 2048 --quality 95
node "$here/viewer_check.mjs" --converter "$converter" --modules "$modules/node_modules" \
    --source "$work/pano.jpg" --work "$work/run" --viewer "$viewer" --min-psnr "$min_psnr"
