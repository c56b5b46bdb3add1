# Fills a fuzz target's working corpus folder before a fuzz run: the committed
# seeds, plus the public suites' images when they are present. Run as
#   cmake -DCORPUS=<folder> -DSOURCES=<dir;dir;...> -DPATTERNS=<glob;glob> -P prepare_corpus.cmake
# Folders that do not exist are skipped; files already in the corpus stay.
file(MAKE_DIRECTORY "${CORPUS}")
foreach(source IN LISTS SOURCES)
  if(NOT IS_DIRECTORY "${source}")
    continue()
  endif()
  foreach(pattern IN LISTS PATTERNS)
    file(GLOB_RECURSE found "${source}/${pattern}")
    foreach(path IN LISTS found)
      file(RELATIVE_PATH relative "${source}" "${path}")
      string(REPLACE "/" "_" flat "${relative}")
      get_filename_component(source_name "${source}" NAME)
      file(COPY_FILE "${path}" "${CORPUS}/seed-${source_name}-${flat}" ONLY_IF_DIFFERENT)
    endforeach()
  endforeach()
endforeach()
