# What goes into an installation besides the programs (licence, AppStream
# metainfo, the Debian changelog) and the Debian package CPack makes of it:
#   cpack --config BUILD/CPackConfig.cmake   ->  vellmora-editor_VERSION_amd64.deb
include(GNUInstallDirs)

set(VELLMORA_PACKAGE_NAME vellmora-editor)
set(VELLMORA_MAINTAINER "The Vellmora Editor developers <maintainers@users.noreply.c-seed-a47f0f48.example>")
set(VELLMORA_RELEASE_DATE "Tue, 22 Dec 2026 00:00:00 +0000")

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME LICENSE.txt)
  return()
endif()

# Debian keeps a package's licence as its copyright file.
set(VELLMORA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VELLMORA_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${VELLMORA_DOC_DIR} RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${VELLMORA_DOC_DIR})

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)
configure_file(${packaging}/vellmora-editor.metainfo.xml ${generated}/vellmora-editor.metainfo.xml @ONLY)
configure_file(${packaging}/changelog.Debian.in ${generated}/changelog @ONLY)
# Debian wants the changelog compressed at the highest level, without a time stamp.
find_program(GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${generated}/changelog.gz
  COMMAND ${GZIP} -9nkf ${generated}/changelog
  DEPENDS ${generated}/changelog
  VERBATIM)
add_custom_target(vellmora_changelog ALL DEPENDS ${generated}/changelog.gz)
install(FILES ${generated}/changelog.gz DESTINATION ${VELLMORA_DOC_DIR})
if(VELLMORA_BUILD_UI)
  # AppStream names the file after the component's id.
  install(FILES ${generated}/vellmora-editor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME io.github.vellmora_editor.VellmoraEditor.metainfo.xml)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELLMORA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vellmora Editor developers")
set(CPACK_PACKAGE_CONTACT ${VELLMORA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the craft values of the game Vellmora")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellmora keeps the flight, hull, shield and weapon attributes of its craft in
a table inside its own executable. Vellmora Editor shows the values of the
craft you pick and writes your changes back into the executable in place,
after a backup of the original. The command-line companion vellmora-craft
lists, sets and compares values, and exports and applies mod files.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt 6 and C++ runtime packages, from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's preferred face.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation2)
include(CPack)
