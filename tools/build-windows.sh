#!/usr/bin/env bash
# The 64-bit Windows build, cross-compiled with Debian's mingw-w64 and tested
# under Wine. Installs the cross compilers, Wine and Xvfb; builds zlib, libpng,
# libjpeg-turbo, Imath, OpenEXR and GoogleTest for Windows from Debian's own source packages, of
# the versions the Linux build links (cached in build/windows/deps, rebuilt only
# when missing), and copies in Highway's headers (the row samplers' vector sine
# and cosine); then builds the project into build/windows and its ZIP (the
# two programs and a README), whose path it prints.
#
# Usage: tools/build-windows.sh [--test]
#   --test  also runs the Windows tests under Wine (ctest), which compare
#           cube2latlon-convert.exe's files with the Linux converter's, then
#           the window program's end-to-end tests (tests/windows/wine_window_test.cpp).
# The Linux converter the comparison uses, and the Linux program that drives
# cube2latlon.exe's window under Wine, are build/release's when they are there,
# else built here in build/windows/linux-reference.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
run_tests=0
for arg in "$@"; do
    case $arg in
        --test) run_tests=1 ;;
        *) echo "usage: tools/build-windows.sh [--test]" >&2; exit 64 ;;
    esac
done

root=$repo/build/windows
deps=$root/deps
sources=$root/sources
triple=x86_64-w64-mingw32
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# --- Packages -----------------------------------------------------------------
source tools/install-deps.sh
install_deps build test windows

# A deb-src entry for the archive and suite of the machine's own Debian entry,
# main component, so apt-get source finds the Linux build's library sources.
debian_entry() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # deb822: the first stanza of Types: deb whose URI is a Debian archive.
        awk 'BEGIN { RS = ""; FS = "\n" }
             /(^|\n)Types:([^\n]* )?deb( |\n|$)/ {
                 uri = ""; suite = ""
                 for (i = 1; i <= NF; i++) {
                     if ($i ~ /^URIs:/) { split($i, a, " "); uri = a[2] }
                     if ($i ~ /^Suites:/) { split($i, a, " "); suite = a[2] }
                 }
                 if (uri ~ /debian\/?$/ && suite != "") { print uri, suite; exit }
             }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" {
                 i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                 if ($i ~ /debian\/?$/) { print $i, $(i + 1); exit }
             }' "$file"
    done
}
deb_src_file=/etc/apt/sources.list.d/cube2latlon-deb-src.sources
if [ ! -f "$deb_src_file" ]; then
    read -r archive suite < <(debian_entry | head -n 1) || true
    if [ -z "${archive:-}" ]; then
        echo "build-windows: no Debian entry in /etc/apt/sources.list*" >&2
        exit 1
    fi
    echo "Adding deb-src $archive $suite main"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
        "$archive" "$suite" /usr/share/keyrings/debian-archive-keyring.gpg |
        $sudo tee "$deb_src_file" >/dev/null
    $sudo apt-get update -qq
fi

# --- Libraries from Debian's source packages ----------------------------------
# The source version of the Linux build's package: the same upstream release
# is fetched (the suite may carry a newer Debian revision of it).
fetch_source() {
    local source=$1 binary=$2
    local version upstream dir
    version=$(dpkg-query -W -f='${source:Version}' "$binary")
    upstream=${version#*:}
    upstream=${upstream%-*}
    mkdir -p "$sources"
    dir=$(find "$sources" -maxdepth 1 -type d -name "$source-$upstream*" | head -n 1)
    if [ -z "$dir" ]; then
        (cd "$sources" &&
            { apt-get source -qq "$source=$version" >/dev/null 2>&1 ||
              apt-get source -qq "$source" >/dev/null; })
        dir=$(find "$sources" -maxdepth 1 -type d -name "$source-$upstream*" | head -n 1)
    fi
    if [ -z "$dir" ]; then
        echo "build-windows: no $source source of upstream version $upstream" >&2
        exit 1
    fi
    echo "$dir"
}

cmake_dep() {
    local src=$1 name=$2; shift 2
    cmake -S "$src" -B "$root/deps-build/$name" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
        -DCMAKE_PREFIX_PATH="$deps" "$@" >/dev/null
    cmake --build "$root/deps-build/$name" -j"$jobs" >/dev/null
    cmake --install "$root/deps-build/$name" >/dev/null
}

# Named for the set of libraries, so a cache of an older set is built again.
complete=.complete-zlib-png-jpeg-openexr-gtest

build_deps() {
    local started=$SECONDS
    rm -rf "$deps" "$root/deps-build"
    mkdir -p "$deps/include" "$deps/lib"

    local zlib png jpeg imath openexr gtest
    zlib=$(fetch_source zlib zlib1g-dev)
    png=$(fetch_source libpng1.6 libpng-dev)
    jpeg=$(fetch_source libjpeg-turbo libjpeg62-turbo-dev)
    imath=$(fetch_source imath libimath-dev)
    openexr=$(fetch_source openexr libopenexr-dev)
    gtest=$(fetch_source googletest googletest)

    echo "Building zlib for Windows ($(basename "$zlib"))"
    # Debian's zlib source leaves out win32/; the library is its fifteen C files.
    local objects=$root/deps-build/zlib object
    mkdir -p "$objects"
    for object in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
                  inflate inftrees trees uncompr zutil; do
        $triple-gcc-posix -O2 -D_LARGEFILE64_SOURCE=1 -c "$zlib/$object.c" -o "$objects/$object.o"
    done
    $triple-ar rcs "$deps/lib/libz.a" "$objects"/*.o
    cp "$zlib/zlib.h" "$zlib/zconf.h" "$deps/include/"

    echo "Building libpng for Windows ($(basename "$png"))"
    cmake_dep "$png" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="$deps/include" -DZLIB_LIBRARY="$deps/lib/libz.a"

    echo "Building libjpeg-turbo for Windows ($(basename "$jpeg"))"
    cmake_dep "$jpeg" libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF

    # The libraries alone: no tools, examples, tests or Python bindings.
    echo "Building Imath for Windows ($(basename "$imath"))"
    cmake_dep "$imath" imath -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DPYTHON=OFF

    echo "Building OpenEXR for Windows ($(basename "$openexr"))"
    cmake_dep "$openexr" openexr -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF \
        -DOPENEXR_BUILD_TOOLS=OFF -DOPENEXR_INSTALL_TOOLS=OFF -DOPENEXR_INSTALL_EXAMPLES=OFF \
        -DOPENEXR_INSTALL_PKG_CONFIG=OFF -DZLIB_INCLUDE_DIR="$deps/include" \
        -DZLIB_LIBRARY="$deps/lib/libz.a"

    echo "Building GoogleTest for Windows ($(basename "$gtest"))"
    cmake_dep "$gtest" googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON

    rm -rf "$root/deps-build"
    touch "$deps/$complete"
    echo "Windows libraries built in $((SECONDS - started)) s"
}

if [ -f "$deps/$complete" ]; then
    echo "Windows libraries: cached in build/windows/deps"
else
    build_deps
fi

# WebP and TIFF, on a marker of their own so that a cache of the libraries above
# gains them without being built again. libtiff takes its Deflate from
# libdeflate, as Debian's does (the Linux build's TIFF bytes are libdeflate's),
# and its JPEG and WebP compressions from the libraries here; Debian's LZMA,
# ZSTD, JBIG and LERC compressions are left out.
webp_tiff_complete=.complete-deflate-webp-tiff
build_webp_tiff() {
    local started=$SECONDS deflate webp tiff
    deflate=$(fetch_source libdeflate libdeflate-dev)
    webp=$(fetch_source libwebp libwebp-dev)
    tiff=$(fetch_source tiff libtiff-dev)
    rm -rf "$root/deps-build"

    echo "Building libdeflate for Windows ($(basename "$deflate"))"
    # Its Makefile's library: the C files of lib/ and lib/x86/.
    local objects=$root/deps-build/libdeflate source
    mkdir -p "$objects"
    for source in "$deflate"/lib/*.c "$deflate"/lib/x86/*.c; do
        $triple-gcc-posix -O2 -fomit-frame-pointer -std=c99 -I"$deflate" -c "$source" \
            -o "$objects/$(basename "${source%.c}").o"
    done
    $triple-ar rcs "$deps/lib/libdeflate.a" "$objects"/*.o
    cp "$deflate/libdeflate.h" "$deps/include/"

    echo "Building libwebp for Windows ($(basename "$webp"))"
    cmake_dep "$webp" libwebp -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF \
        -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
        -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
        -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF

    echo "Building libtiff for Windows ($(basename "$tiff"))"
    cmake_dep "$tiff" libtiff -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
        -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Dlibdeflate=ON -Djpeg=ON \
        -Dwebp=ON -Dlzma=OFF -Dzstd=OFF -Djbig=OFF -Dlerc=OFF -Dtiff-opengl=OFF \
        -DZLIB_INCLUDE_DIR="$deps/include" -DZLIB_LIBRARY="$deps/lib/libz.a" \
        -DDeflate_INCLUDE_DIR="$deps/include" -DDeflate_LIBRARY="$deps/lib/libdeflate.a"

    rm -rf "$root/deps-build"
    touch "$deps/$webp_tiff_complete"
    echo "Windows WebP and TIFF libraries built in $((SECONDS - started)) s"
}
if [ ! -f "$deps/$webp_tiff_complete" ]; then
    build_webp_tiff
fi

# Highway is used through its headers alone (hwy/contrib/math's sine and cosine,
# compiled into the row samplers), so it is copied in, not built; a marker of
# its own keeps the libraries' cache valid.
highway_complete=.complete-highway-headers
if [ ! -f "$deps/$highway_complete" ]; then
    highway=$(fetch_source highway libhwy-dev)
    echo "Copying Highway's headers for Windows ($(basename "$highway"))"
    rm -rf "$deps/include/hwy"
    (cd "$highway" && find hwy -name '*.h' -exec cp --parents {} "$deps/include/" \;)
    touch "$deps/$highway_complete"
fi

# --- The Linux converter the byte comparison uses ------------------------------
linux_build=$repo/build/release
if [ ! -x "$linux_build/convert/cube2latlon-convert" ] || [ ! -f "$linux_build/sample/cubemap1.png" ] ||
    [ ! -x "$linux_build/tests/wine_window_tests" ]; then
    linux_build=$root/linux-reference
    cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DC2L_BENCH=OFF >/dev/null
    cmake --build "$linux_build" -j"$jobs" --target cube2latlon-convert sample_cross \
        wine_window_tests
fi

# --- The project ---------------------------------------------------------------
cmake -S . -B "$root" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$deps" -DC2L_WERROR=ON -DC2L_BENCH=OFF \
    -DC2L_LINUX_CONVERT="$linux_build/convert/cube2latlon-convert" \
    -DC2L_SAMPLE_CROSS="$linux_build/sample/cubemap1.png" >/dev/null
cmake --build "$root" -j"$jobs"
# The ZIP of the two programs and their README (CPack, cmake/C2LPackage.cmake).
rm -rf "$root/package"
(cd "$root" && cpack -G ZIP >/dev/null)
echo "Windows ZIP: $(ls "$root"/package/cube2latlon-*-win64.zip)"

if ((run_tests)); then
    # The prefix is made once, before the tests start wine in parallel.
    if [ ! -f "$root/wineprefix/system.reg" ]; then
        echo "Creating the Wine prefix build/windows/wineprefix"
        tools/wine-run.sh wineboot --init
        WINEPREFIX=$root/wineprefix wineserver --wait
    fi
    ctest --test-dir "$root" --output-on-failure --no-tests=error -j"$jobs" --timeout 900
    # The window program under Wine, driven from outside by a Linux test program
    # (with the Windows helpers of its fault box test).
    C2L_WINDOWS_PROGRAM="$root/app/cube2latlon.exe" C2L_WINDOWS_CONVERTER="$root/convert/cube2latlon-convert.exe" \
    C2L_WINDOWS_TEST_HELPERS="$root/tests/windows" \
    "$linux_build/tests/wine_window_tests"
fi
