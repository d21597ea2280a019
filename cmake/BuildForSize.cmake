# The programs' own code is built for size in optimised builds: a start loads
# fewer pages of it. Their work over large files is done by the kernel and
# the C library (copies, reads, comparisons), whose speed this leaves as it
# is; the first write of a large game file measured the same at -Os as at
# -O2. The fuzzers keep their own flags.
function(vellmora_build_for_size target)
  if(NOT VELLMORA_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE "$<$<CONFIG:Release,RelWithDebInfo>:-Os>")
  endif()
endfunction()
