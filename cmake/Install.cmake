# How the programs are installed: each into the component of its Debian
# package (Package.cmake), stripped as Debian strips, with a manual page made
# at build time from the program's own --help and --version.
include(GNUInstallDirs)

# The release's date, the one record of it: the Debian changelog, the
# AppStream release and the manual pages' footers all take it from here.
set(VELLMORA_RELEASE_EPOCH 1797897600)
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VELLMORA_RELEASE_EPOCH})
string(TIMESTAMP VELLMORA_RELEASE_DAY "%Y-%m-%d" UTC)
string(TIMESTAMP VELLMORA_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

if(NOT WIN32)
  find_program(HELP2MAN help2man REQUIRED)
  find_program(GZIP gzip REQUIRED)
endif()

# vellmora_install_program(TARGET COMPONENT SUMMARY): SUMMARY is the manual
# page's one-line description; packaging/TARGET.h2m adds its further sections.
function(vellmora_install_program target component summary)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  if(WIN32)
    return()
  endif()
  # As dh_strip does: the compiler's version notes are of no use in a package.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${target}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})

  set(folder ${PROJECT_BINARY_DIR}/man)
  set(page ${folder}/${target}.1)
  set(include ${PROJECT_SOURCE_DIR}/packaging/${target}.h2m)
  # Compressed without a name or time stamp, and dated by the release, so a
  # rebuild gives the same bytes. The editor answers --help without a display.
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VELLMORA_RELEASE_EPOCH} LC_ALL=C.UTF-8
            ${HELP2MAN} --no-info --section=1 --name=${summary} --include=${include} --output=${page}
            $<TARGET_FILE:${target}>
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${target} ${include}
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_manual ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()
