# Cross-building for 64-bit Arm Linux (AArch64) with Debian's aarch64-linux-gnu
# compilers, against Debian's own arm64 libraries unpacked into a sysroot (never
# installed on the host), and run through qemu-user with that sysroot as the
# root the emulated program sees (CMAKE_CROSSCOMPILING_EMULATOR).
# Usage: tools/build-arm64.sh, or cmake -DCMAKE_TOOLCHAIN_FILE=<this file>
#        -DC2L_ARM64_SYSROOT=build/arm64/sysroot ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The sysroot: given on the first configure, kept in the cache, and passed on
# to try_compile's projects.
set(C2L_ARM64_SYSROOT "${C2L_ARM64_SYSROOT}" CACHE PATH "The arm64 sysroot (tools/build-arm64.sh makes it)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES C2L_ARM64_SYSROOT)
if(NOT IS_DIRECTORY "${C2L_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "C2L_ARM64_SYSROOT (${C2L_ARM64_SYSROOT}) holds no arm64 libraries: run tools/build-arm64.sh")
endif()
# The compilers' C library and C++ headers are their own (Debian's cross
# packages); the sysroot adds the libraries' headers and archives.
set(CMAKE_SYSROOT ${C2L_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH ${C2L_ARM64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${C2L_ARM64_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${C2L_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${C2L_ARM64_SYSROOT}/usr/share/pkgconfig")

# Contraction of a * b + c into one fused operation is GCC's default on AArch64;
# x86-64 has none by default. Off everywhere, so the scalar code rounds each
# step as the x86-64 build does and both write the same bytes.
set(CMAKE_C_FLAGS_INIT "-ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-ffp-contract=off")

# The emulated program sees the sysroot as its root (its loader, C library and
# the arm64 libraries); QEMU_CPU in the environment picks the processor (qemu's
# default is its "max": NEON and SVE at 512 bits).
find_program(C2L_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${C2L_QEMU_AARCH64} -L ${C2L_ARM64_SYSROOT})
