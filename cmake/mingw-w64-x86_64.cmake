# Cross-building for 64-bit Windows with Debian's mingw-w64 compilers (the posix
# thread model, so std::thread and std::mutex work). Libraries are looked up only
# in the cross prefix and in CMAKE_PREFIX_PATH (the deps cache), never in /usr.
# Programs are linked statically: the exe needs no libstdc++, libgcc or
# winpthread DLL beside it. Tests run through wine (CMAKE_CROSSCOMPILING_EMULATOR).
# Usage: tools/build-windows.sh, or cmake -DCMAKE_TOOLCHAIN_FILE=<this file>
#        -DCMAKE_PREFIX_PATH=build/windows/deps ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(C2L_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${C2L_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${C2L_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${C2L_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${C2L_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${C2L_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# The prefixes in CMAKE_PREFIX_PATH (the deps cache) are roots of their own, so
# their lib/ and include/ are searched like the cross prefix's.
set(CMAKE_FIND_ROOT_PATH /usr/${C2L_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# tools/wine-run.sh: wine with a private prefix under build/windows, quiet,
# without the Mono and Gecko installers.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
