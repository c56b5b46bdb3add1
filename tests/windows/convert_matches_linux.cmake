# Runs the Windows and the Linux converter on each source with each option set
# and fails on the first pair of outputs that differ in any byte. Run by CTest:
# cmake -DEMULATOR=.. -DWINDOWS_CONVERT=.. -DLINUX_CONVERT=.. -DSOURCES=a;b
#       -DEXR_SOURCE=cross.exr -DWORK=dir -P this
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# The default panorama, another width and level, the pass over threads, the
# deep path (16-bit RGBA PNG, Radiance), the face model's centred geometry, and
# WebP and TIFF written by Windows' own libwebp and libtiff: lossy, lossless
# with alpha, 8-bit deflate with the GPano XMP, 16-bit RGBA, stored.
set(option_sets "--width=2048" "--width=1000,--compression=1" "--width=1000,--jobs=3"
    "--width=512,--depth=16,--alpha=keep" "--width=512,--format=hdr"
    "--width=512,--geometry=centred" "--width=512,--format=webp"
    "--width=512,--format=webp,--quality=100,--alpha=keep" "--width=512,--format=tiff"
    "--width=512,--format=tiff,--depth=16,--alpha=keep"
    "--width=512,--format=tiff,--compression=0")

function(run_converter label)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label} ended with ${status}: ${errors}")
  endif()
endfunction()

function(expect_same first second what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}"
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${what}: the Windows converter's file differs from the Linux one's")
  endif()
  file(SIZE "${first}" size)
  message(STATUS "${what}: same ${size} bytes")
endfunction()

set(case 0)
foreach(source IN LISTS SOURCES)
  foreach(options IN LISTS option_sets)
    string(REPLACE "," ";" options "${options}")
    math(EXPR case "${case} + 1")
    set(linux "${WORK}/linux-${case}.png")
    set(windows "${WORK}/windows-${case}.png")
    run_converter("Linux converter" "${LINUX_CONVERT}" ${options} "${source}" "${linux}")
    run_converter("Windows converter" ${EMULATOR} "${WINDOWS_CONVERT}" ${options} "${source}"
                  "${windows}")
    get_filename_component(name "${source}" NAME)
    expect_same("${linux}" "${windows}" "${name} ${options}")
  endforeach()
endforeach()

# Standard streams: the same bytes read from standard input and written to
# standard output (binary mode on both ends).
list(GET SOURCES 0 source)
execute_process(COMMAND ${EMULATOR} "${WINDOWS_CONVERT}" - -
                INPUT_FILE "${source}" OUTPUT_FILE "${WORK}/windows-stdout.png"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Windows converter on standard streams ended with ${status}: ${errors}")
endif()
expect_same("${WORK}/linux-1.png" "${WORK}/windows-stdout.png" "standard input to standard output")

# The deep path onto standard output.
execute_process(COMMAND ${EMULATOR} "${WINDOWS_CONVERT}" --width=512 --format=hdr - -
                INPUT_FILE "${source}" OUTPUT_FILE "${WORK}/windows-stdout.hdr"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Windows converter, Radiance to standard output, ended with ${status}: ${errors}")
endif()
expect_same("${WORK}/linux-5.png" "${WORK}/windows-stdout.hdr" "Radiance to standard output")

# The way back: a panorama into a cube map.
run_converter("Linux converter" "${LINUX_CONVERT}" --to c3x2 --face-size 96 "${WORK}/linux-2.png"
              "${WORK}/linux-c3x2.png")
run_converter("Windows converter" ${EMULATOR} "${WINDOWS_CONVERT}" --to c3x2 --face-size 96
              "${WORK}/linux-2.png" "${WORK}/windows-c3x2.png")
expect_same("${WORK}/linux-c3x2.png" "${WORK}/windows-c3x2.png" "--to c3x2")

# WebP and TIFF sources: the Linux converter's TIFF and WebP panoramas (8 and
# 16-bit TIFF, lossy WebP), named by their extensions, read by each converter
# into a cube map of the other format, named by its extension too.
foreach(pair "9;tif;webp" "10;tiff;webp" "7;webp;tif")
  list(GET pair 0 panorama_case)
  list(GET pair 1 from)
  list(GET pair 2 to)
  set(panorama "${WORK}/panorama-${panorama_case}.${from}")
  file(COPY_FILE "${WORK}/linux-${panorama_case}.png" "${panorama}")
  run_converter("Linux converter" "${LINUX_CONVERT}" --to c3x2 --face-size 96 "${panorama}"
                "${WORK}/linux-cube-${panorama_case}.${to}")
  run_converter("Windows converter" ${EMULATOR} "${WINDOWS_CONVERT}" --to c3x2 --face-size 96
                "${panorama}" "${WORK}/windows-cube-${panorama_case}.${to}")
  expect_same("${WORK}/linux-cube-${panorama_case}.${to}"
              "${WORK}/windows-cube-${panorama_case}.${to}"
              "panorama-${panorama_case}.${from} --to c3x2 into .${to}")
endforeach()

# OpenEXR both ways. The source is a small tiled PIZ file, decoded by the
# library, whose shape both converters then refuse as a cross in the same words; the output
# is the library's encoding of the same panorama.
foreach(converter LINUX WINDOWS)
  if(converter STREQUAL LINUX)
    set(command "${LINUX_CONVERT}")
  else()
    set(command ${EMULATOR} "${WINDOWS_CONVERT}")
  endif()
  execute_process(COMMAND ${command} --layout hcross "${EXR_SOURCE}" "${WORK}/from-exr.png"
                  RESULT_VARIABLE exr_status_${converter} ERROR_VARIABLE exr_errors_${converter})
endforeach()
if(NOT exr_status_WINDOWS EQUAL exr_status_LINUX OR
   NOT exr_errors_WINDOWS STREQUAL exr_errors_LINUX OR NOT exr_errors_LINUX MATCHES "too short")
  message(FATAL_ERROR "an OpenEXR source: Windows ${exr_status_WINDOWS} \"${exr_errors_WINDOWS}\", "
                      "Linux ${exr_status_LINUX} \"${exr_errors_LINUX}\"")
endif()
message(STATUS "an OpenEXR source: the same refusal")
run_converter("Linux converter" "${LINUX_CONVERT}" --width=512 --alpha=keep "${source}"
              "${WORK}/linux.exr")
run_converter("Windows converter" ${EMULATOR} "${WINDOWS_CONVERT}" --width=512 --alpha=keep
              "${source}" "${WORK}/windows.exr")
expect_same("${WORK}/linux.exr" "${WORK}/windows.exr" "OpenEXR output")
