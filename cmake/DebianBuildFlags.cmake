# Debian's compiler and linker flags (dpkg-buildflags), with every hardening
# feature on: fortified functions, stack protector, read-only relocations
# bound at start (relro, bindnow) and position-independent programs. The
# Debian packages are built with them; a build for another system is not.
option(VELLMORA_DEBIAN_BUILDFLAGS "Compile and link with dpkg-buildflags' flags, hardening on" OFF)
if(NOT VELLMORA_DEBIAN_BUILDFLAGS)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(vellmora_debian_flag variable flags)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${flags}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

vellmora_debian_flag(cppflags CPPFLAGS)
vellmora_debian_flag(cxxflags CXXFLAGS)
vellmora_debian_flag(ldflags LDFLAGS)
# On every target of the project, tests included, so they test the same code.
separate_arguments(cppflags UNIX_COMMAND "${cppflags}")
separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
separate_arguments(ldflags UNIX_COMMAND "${ldflags}")
add_compile_options(${cppflags} ${cxxflags})
add_link_options(${ldflags})
