# The vector paths of the architecture being built for, and how their sources
# are compiled. C2L_ARCHITECTURE is x86_64, arm64 or portable (any other: scalar
# only); C2L_CPU_PATHS lists its paths as CUBE2LATLON_CPU names them, narrowest
# first (base/cpu_path_ARCH.cpp has the same list).
#
# c2l_vector_sources(TARGET PATH SOURCES...): adds sources built for one path
# with its instruction set switched on and without fused multiply-add
# contraction (which would change roundings, so every path and architecture
# writes the same bytes); the library calls them only where that path runs.
# A path the architecture does not have adds nothing, so a list of every
# architecture's sources can be written in one place.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" c2l_processor)
if(c2l_processor MATCHES "^(x86_64|amd64)$")
  set(C2L_ARCHITECTURE x86_64)
  set(C2L_CPU_PATHS scalar avx2 avx512)
elseif(c2l_processor MATCHES "^(aarch64|arm64)$")
  set(C2L_ARCHITECTURE arm64)
  set(C2L_CPU_PATHS scalar neon sve)
else()
  set(C2L_ARCHITECTURE portable)
  set(C2L_CPU_PATHS scalar)
endif()

# The instruction sets base/cpu_path_ARCH.cpp checks for each path (Highway's
# vector code is compiled for all of them; AES and carry-less multiply it need
# not have). Advanced SIMD is every AArch64 processor's; SVE code is built for
# one vector length at a time (-msve-vector-bits, see c2l_sve_sources).
set(C2L_VECTOR_FLAGS_avx2 -mavx2 -mfma -mbmi -mbmi2 -mf16c)
set(C2L_VECTOR_FLAGS_avx512 ${C2L_VECTOR_FLAGS_avx2} -mavx512f -mavx512vl -mavx512dq -mavx512bw)
set(C2L_VECTOR_FLAGS_neon)
set(C2L_VECTOR_FLAGS_sve -march=armv8.2-a+sve)
# On AArch64 Highway would mark its functions for its own run-time dispatch
# (NEON with AES, which a Raspberry Pi's Cortex-A72 lacks); with that dispatch
# off (its switch is this macro) they are compiled for the file's own flags, and
# the program chooses the path itself as on x86-64.
set(C2L_VECTOR_DEFINITIONS_neon TOOLCHAIN_MISS_SYS_AUXV_H)
set(C2L_VECTOR_DEFINITIONS_sve TOOLCHAIN_MISS_SYS_AUXV_H)
# The SVE vector lengths built, in bits: those of the SVE processors made
# (Neoverse N2 and V2 128, V1 256, A64FX 512). Another length runs neon.
set(C2L_SVE_VECTOR_BITS 128 256 512)

function(c2l_vector_sources target path)
  if(NOT path IN_LIST C2L_CPU_PATHS)
    return()
  endif()
  set(flags ${C2L_VECTOR_FLAGS_${path}} -ffp-contract=off)
  if(C2L_WINDOWS AND path MATCHES "^avx")
    # GCC keeps 64-bit Windows stacks 16-byte aligned but spills vectors with
    # aligned moves; the assembler makes every such move an unaligned one.
    list(APPEND flags -Wa,-muse-unaligned-vector-move)
  endif()
  target_sources(${target} PRIVATE ${ARGN})
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${flags})
  if(C2L_VECTOR_DEFINITIONS_${path})
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_DEFINITIONS ${C2L_VECTOR_DEFINITIONS_${path}})
  endif()
endfunction()

# c2l_sve_sources(TARGET SOURCE): SOURCE once per SVE vector length, each copy
# compiled with -msve-vector-bits=BITS and C2L_SVE_BITS=BITS defined, so that
# its vectors have a size and may be kept in arrays and structures. A processor
# runs the copy of its own length (the copies' entry points carry BITS in their
# names). Nothing on an architecture without SVE.
function(c2l_sve_sources target source)
  if(NOT "sve" IN_LIST C2L_CPU_PATHS)
    return()
  endif()
  get_filename_component(name ${source} NAME_WE)
  foreach(bits IN LISTS C2L_SVE_VECTOR_BITS)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name}_${bits}.cpp)
    file(CONFIGURE OUTPUT ${copy}
         CONTENT "// ${source} for SVE vectors of ${bits} bits (written by CMake).\n#define C2L_SVE_BITS ${bits}\n#include \"${CMAKE_CURRENT_SOURCE_DIR}/${source}\"\n")
    target_sources(${target} PRIVATE ${copy})
    set_property(SOURCE ${copy} APPEND PROPERTY COMPILE_OPTIONS
                 ${C2L_VECTOR_FLAGS_sve} -msve-vector-bits=${bits} -ffp-contract=off)
    set_property(SOURCE ${copy} APPEND PROPERTY COMPILE_DEFINITIONS ${C2L_VECTOR_DEFINITIONS_sve})
  endforeach()
endfunction()
