# Writes the header that --version takes the commit from, in a git checkout
# and in a folder outside any, and checks that each names what git says:
# the checkout's commit (with -dirty where files differ), and none outside.
#   cmake -DSOURCE=<checkout> -DSCRIPT=<cmake/Commit.cmake> -DWORK=<folder> -P CommitHeaderTest.cmake
find_package(Git REQUIRED)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/outside)

function(commit_in folder into)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${folder} -DOUTPUT=${WORK}/header.h -P ${SCRIPT}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${WORK}/header.h header)
  string(REGEX MATCH "kCommit = \"[^\"]*\"" line "${header}")
  set(${into} "${line}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE} rev-parse --short=12 HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE outside_git ERROR_QUIET)
if(NOT outside_git)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE} diff-index --quiet HEAD -- RESULT_VARIABLE dirty)
  if(dirty)
    string(APPEND commit -dirty)
  endif()
endif()
commit_in(${SOURCE} line)
if(NOT line STREQUAL "kCommit = \"${commit}\"")
  message(FATAL_ERROR "In the checkout at ${commit}, the header says: ${line}")
endif()

# Git looks no higher than WORK, which may lie inside the checkout.
set(ENV{GIT_CEILING_DIRECTORIES} ${WORK})
commit_in(${WORK}/outside line)
if(NOT line STREQUAL "kCommit = \"\"")
  message(FATAL_ERROR "Outside a git checkout, the header says: ${line}")
endif()
