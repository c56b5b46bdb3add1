#!/usr/bin/env bash
# The AArch64 (arm64) Linux build, cross-compiled with Debian's aarch64-linux-gnu
# compilers and tested under qemu-user. Debian's own arm64 packages of the
# libraries the Linux build links (libpng, zlib, libjpeg-turbo, OpenEXR, WebP,
# TIFF, Highway's headers, GoogleTest, Google Benchmark) and everything they depend on are
# downloaded through a private apt state for arm64 (build/arm64/apt; the host's
# own apt, dpkg and architectures are left alone) and unpacked with dpkg -x into
# build/arm64/sysroot, cached until the package list changes; then the library,
# the converter and the tests that show the paths are built into build/arm64.
# There is no window program (no GLFW, OpenGL or X11 for arm64 here).
#
# Usage: tools/build-arm64.sh [--test]
#   --test  runs under qemu-aarch64 the tests that show the paths (below): the
#           golden table (the x86-64 build's very bytes), the row samplers
#           against the scalar one on the neon and sve paths (sve at each vector
#           length it is built for), the oracle's delicate pixels, the PNG
#           filter choice per path and a handful of the converter's end-to-end
#           tests.
# C2L_JOBS sets the build's and the tests' parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
run_tests=0
for arg in "$@"; do
    case $arg in
        --test) run_tests=1 ;;
        *) echo "usage: tools/build-arm64.sh [--test]" >&2; exit 64 ;;
    esac
done

root=$repo/build/arm64
sysroot=$root/sysroot
apt_state=$root/apt
jobs=${C2L_JOBS:-$(nproc)}

# --- Packages on the host -------------------------------------------------------
source tools/install-deps.sh
install_deps arm64

# --- Debian's arm64 libraries in a sysroot ----------------------------------------
# The -dev packages the build links; their dependencies are resolved by apt.
# The C library's headers and start files are the cross compilers' own, so
# libc6-dev and what only it brings are left out.
wanted=(libpng-dev zlib1g-dev libjpeg62-turbo-dev libopenexr-dev libwebp-dev libtiff-dev
        libhwy-dev libgtest-dev libbenchmark-dev libstdc++6 libgcc-s1 libc6)
left_out='^(libc6-dev|libc-dev-bin|linux-libc-dev|libcrypt-dev|libnsl-dev|libtirpc-dev|rpcsvc-proto)$'
# Named for the list, so a cache of another list is made again.
complete=.complete-$(printf '%s\n' "${wanted[@]}" "$left_out" | sha256sum | cut -c1-12)

private_apt() {
    APT_CONFIG=$apt_state/apt.conf "$@"
}

make_apt_state() {
    rm -rf "$apt_state"
    mkdir -p "$apt_state"/{lists/partial,cache/archives/partial,sources}
    : >"$apt_state/status"
    # The host's own Debian entries (deb822 or one-line), for arm64.
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && grep -q '^Types:.*\bdeb\b' "$file" && cp "$file" "$apt_state/sources/"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] && grep -q '^deb ' "$file" && grep '^deb ' "$file" >"$apt_state/sources/$(basename "$file").list"
    done
    cat >"$apt_state/apt.conf" <<CONF
APT::Architecture "arm64";
APT::Architectures { "arm64"; };
Dir::State::Lists "$apt_state/lists";
Dir::State::status "$apt_state/status";
Dir::Cache "$apt_state/cache";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt_state/sources";
APT::Sandbox::User "root";
CONF
    private_apt apt-get update -qq
}

make_sysroot() {
    local started=$SECONDS
    make_apt_state
    local packages
    mapfile -t packages < <(private_apt apt-cache depends --recurse --no-recommends --no-suggests \
        --no-conflicts --no-breaks --no-replaces --no-enhances "${wanted[@]}" |
        grep -v '^ ' | grep -v '^<' | sort -u | grep -Ev "$left_out")
    echo "Unpacking ${#packages[@]} arm64 packages from Debian into build/arm64/sysroot"
    rm -rf "$sysroot" "$root/debs"
    mkdir -p "$sysroot" "$root/debs"
    (cd "$root/debs" && private_apt apt-get download -qq "${packages[@]/%/:arm64}")
    local deb
    for deb in "$root"/debs/*.deb; do
        dpkg -x "$deb" "$sysroot"
    done
    # Absolute symbolic links (a library's .so pointing at /lib/...) made relative
    # to the sysroot, so the linker and the emulated loader find their targets.
    local link target
    while IFS= read -r link; do
        target=$(readlink "$link")
        if [[ $target = /* ]]; then
            ln -sfn "$sysroot$target" "$link"
        fi
    done < <(find "$sysroot" -type l)
    rm -rf "$root/debs"
    touch "$sysroot/$complete"
    echo "arm64 sysroot made in $((SECONDS - started)) s"
}

if [ -f "$sysroot/$complete" ]; then
    echo "arm64 sysroot: cached in build/arm64/sysroot"
else
    make_sysroot
fi

# --- The project ---------------------------------------------------------------
cmake -S . -B "$root" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/aarch64-linux-gnu.cmake" \
    -DC2L_ARM64_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release -DC2L_WERROR=ON -DC2L_BENCH=OFF \
    -DC2L_WINDOW_PROGRAM=OFF -DC2L_PYTHON=OFF >/dev/null
cmake --build "$root" -j"$jobs"
echo "arm64 converter: $root/convert/cube2latlon-convert"

# The tests that show the paths. The build registers more (each subsystem's
# own), but under the emulator they would take hours, and they test nothing of
# the architecture's: the scalar sampler's quadruple-precision arithmetic is
# software, a whole panorama of it about 8 s of emulated CPU. So the whole
# panorama runs at the face sizes that matter on each vector path (3: face
# centres on integers; 512, the usual; 513, the most pixels handed back), and
# at 513 alone for the other SVE lengths.
tests_shown='^(golden_table'
tests_shown+='|EachCpuPath(Switch|Oracle|PngFilterChoice)[.].*'
tests_shown+='|FaceSizes/EachCpuPathWholePanorama[.].*/s(3|512|513) .*/cpu_(neon|sve)'
tests_shown+='|FaceSizes/EachCpuPathWholePanorama[.].*/s513 .*/cpu_sve(128|256)'
tests_shown+='|SamplerPaths[.].*|RowRuns[.].*|RowOffsets[.].*|CrossSample[.].*|SamplerOracle[.].*'
tests_shown+='|ConvertCli[.].*)$'
if ((run_tests)); then
    ctest --test-dir "$root" --output-on-failure --no-tests=error -j"$jobs" -R "$tests_shown" \
        --timeout 900
fi
