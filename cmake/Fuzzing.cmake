# libFuzzer executables (tests/fuzz) need clang; scripts/fuzz.sh builds them in
# a folder of their own with the fuzz preset, whose flags give all code there
# the address and undefined-behaviour sanitizers, every report fatal. Coverage feedback comes only from the code
# under test (vellmora_fuzz_coverage), so the fuzzer follows the library and
# not the checks' own loops; comparisons are not traced, since the scan compares
# every byte of the window and tracing that costs four fifths of the speed.
option(VELLMORA_BUILD_FUZZERS "Build the libFuzzer executables (clang only)" OFF)
if(VELLMORA_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELLMORA_BUILD_FUZZERS needs clang for libFuzzer, not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    message(FATAL_ERROR "VELLMORA_BUILD_FUZZERS needs the sanitizers' flags: configure with the fuzz preset")
  endif()
endif()

function(vellmora_fuzz_coverage target)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp)
endfunction()
