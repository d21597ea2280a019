# Optimised programs keep only the functions and data something in them
# reaches: each goes into a section of its own and the linker drops the
# sections nothing refers to. Otherwise every object file a program takes
# from the project's libraries brings all its functions, used or not, and the
# pages of code the start touches grow with them.
# Not for Windows builds, nor for the fuzzers, whose coverage counters live
# in sections of their own.
if(NOT WIN32 AND NOT VELLMORA_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${optimised}:-ffunction-sections;-fdata-sections>")
  add_link_options("$<${optimised}:LINKER:--gc-sections>")
endif()
