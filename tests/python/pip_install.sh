#!/bin/sh
# pip installs the module from the checkout, offline and without a build
# environment of its own, into a fresh folder; the installed module (and its
# stubs) then converts a small cross. Reuses the build named by C2L_BUILD_DIR.
# An interpreter without what the build needs (a bare venv, no cmake on PATH)
# is told all it lacks in one line, before anything is built.
#   pip_install.sh PYTHON SOURCE WORK
set -eu
python=$1 source=$2 work=$3
fail() { echo "$*" >&2; exit 1; }
rm -rf "$work"

mkdir -p "$work/empty"
"$python" -m venv --without-pip "$work/bare"
status=0
said=$(cd "$work" && PATH=$work/empty "$work/bare/bin/python" "$source/setup.py" bdist_wheel 2>&1) ||
    status=$?
[ "$status" -ne 0 ] || fail "setup.py without setuptools, wheel, numpy or cmake succeeded"
[ "$(printf '%s\n' "$said" | wc -l)" -eq 1 ] || fail "setup.py said more than one line: $said"
case $said in
*"needs setuptools, wheel, numpy, cmake for $work/bare/bin/python "*) ;;
*) fail "setup.py did not name what is missing: $said" ;;
esac
[ ! -e "$work/build" ] || fail "setup.py made $work/build before refusing"
"$python" -m pip install --quiet --no-build-isolation --no-deps --no-index --no-cache-dir \
    --target "$work/site" "$source"
for file in __init__.py __init__.pyi py.typed; do
    [ -f "$work/site/cube2latlon/$file" ] || { echo "the install has no $file"; exit 1; }
done
cd "$work"
PYTHONPATH="$work/site" "$python" -c '
import numpy as np, cube2latlon as c2l
assert c2l.__file__.startswith("'"$work"'/site/"), c2l.__file__
pano = c2l.convert(np.full((24, 32, 3), 200, np.uint8), width=16)
assert pano.shape == (8, 16, 3) and (pano == 200).all()
print("installed", c2l.__version__)
'
