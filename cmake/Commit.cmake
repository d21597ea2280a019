# Run at every build (cmake -P): writes the header naming the checkout's
# commit, with "-dirty" where files differ from it, or none outside git.
#   cmake -DSOURCE=<source folder> -DOUTPUT=<header> -P cmake/Commit.cmake
set(VELLMORA_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE} diff-index --quiet HEAD -- RESULT_VARIABLE dirty ERROR_QUIET)
    set(VELLMORA_COMMIT ${commit})
    if(dirty)
      string(APPEND VELLMORA_COMMIT -dirty)
    endif()
  endif()
endif()
# configure_file leaves an unchanged file alone, so nothing recompiles.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Commit.h.in ${OUTPUT} @ONLY)
