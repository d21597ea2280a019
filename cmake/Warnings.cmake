# One warnings setting for all of the project's own code; targets link
# vellmora_warnings. Third-party headers come in as system includes and
# are not affected.
# Warnings stop the project's own builds (its scripts turn this on), not a
# user's build with a newer compiler that warns of more.
option(VELLMORA_WERROR "Treat warnings as errors" OFF)
add_library(vellmora_warnings INTERFACE)
if(MSVC)
  target_compile_options(vellmora_warnings INTERFACE /W4 /permissive- $<$<BOOL:${VELLMORA_WERROR}>:/WX>)
else()
  target_compile_options(vellmora_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-qual
    -Wimplicit-fallthrough $<$<BOOL:${VELLMORA_WERROR}>:-Werror>
    # In every build: a field added to the table without its case in a
    # switch over Field (tools/DemoGame.cpp) must stop the build, not abort
    # the tests at run time.
    -Werror=switch)
endif()
# Under the sanitizers GCC warns of uninitialised values falsely (its manual
# advises against -Werror with them): such a build leaves that warning out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  target_compile_options(vellmora_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
# GCC 12 at -O3 reports -Wrestrict and -Wmaybe-uninitialized inside libstdc++'s
# own std::string code (GCC bug 105329 and relatives), not in ours: they stay
# warnings there but do not fail a Release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(vellmora_warnings INTERFACE -Wno-error=restrict -Wno-error=maybe-uninitialized)
endif()
