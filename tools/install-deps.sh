# Sourced by ./run and ./test: installs the Debian packages a step needs when any
# of them is missing. install_deps build [test] [viewers] [bench] [tiles-bench] [windows] [arm64] [package]
install_deps() {
    local wanted=(cmake g++ pkg-config libpng-dev zlib1g-dev libjpeg62-turbo-dev libopenexr-dev
                  libwebp-dev libtiff-dev libglfw3-dev libgl-dev libx11-dev libxrandr-dev libxss-dev
                  libxtst-dev libhwy-dev libsleef-dev libgl1-mesa-dri xvfb xauth)
    for step in "$@"; do
        case $step in
            test) wanted+=(googletest libgtest-dev libbenchmark-dev xdotool x11-utils clang
                           libclang-rt-14-dev libmpfr-dev strace ffmpeg
                           python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
                           python3-scipy python3-setuptools python3-pip exiv2 libimage-exiftool-perl
                           webp python3-dask python3-distributed nodejs openimageio-tools
                           python3-openimageio) ;;
            windows) wanted+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                              binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev wine wine64 xvfb
                              xauth dpkg-dev make mawk) ;;
            # The arm64 cross-build: the libraries come from Debian's arm64
            # packages unpacked by tools/build-arm64.sh, not installed.
            arm64) wanted+=(gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user) ;;
            package) wanted+=(dpkg-dev debootstrap xdotool) ;;
            # A node that brings its own npm (nodesource's) is kept.
            viewers) wanted+=(chromium fonts-dejavu-core)
                     command -v npm >/dev/null || wanted+=(nodejs npm) ;;
            bench) wanted+=(libbenchmark-dev hyperfine ffmpeg time) ;;
            # pannellum's generate.py: nona and Pillow from Debian, the script from npm.
            tiles-bench) wanted+=(hugin-tools python3-pil)
                         command -v npm >/dev/null || wanted+=(nodejs npm) ;;
        esac
    done
    local missing=()
    for package in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null
    fi
}
