# What goes into an installation besides the programs (licence, documents,
# AppStream metainfo, the Debian changelogs) and the two Debian packages CPack
# makes of it, one per component:
#   cpack --config BUILD/CPackConfig.cmake
#     ->  vellmora-craft_VERSION_amd64.deb   (the command-line tool; no Qt)
#         vellmora-editor_VERSION_amd64.deb  (the window)
set(VELLMORA_MAINTAINER "The Vellmora Editor developers <maintainers@users.noreply.c-seed-a47f0f48.example>")

if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME LICENSE.txt COMPONENT editor)
  return()
endif()

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)
find_program(GZIP gzip REQUIRED)

# Each package's /usr/share/doc folder: its licence as Debian's copyright file,
# its Debian changelog (compressed at the highest level, without a time stamp),
# the change history and the README, and `documents` beside them.
function(vellmora_package_documents package component)
  set(folder ${CMAKE_INSTALL_DATADIR}/doc/${package})
  set(VELLMORA_PACKAGE ${package})
  configure_file(${packaging}/changelog.Debian.in ${generated}/${package}/changelog @ONLY)
  add_custom_command(
    OUTPUT ${generated}/${package}/changelog.gz
    COMMAND ${GZIP} -9nkf ${generated}/${package}/changelog
    DEPENDS ${generated}/${package}/changelog
    VERBATIM)
  add_custom_target(${package}_changelog ALL DEPENDS ${generated}/${package}/changelog.gz)
  install(FILES ${generated}/${package}/changelog.gz ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
          ${ARGN} DESTINATION ${folder} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${folder} RENAME copyright COMPONENT ${component})
endfunction()

set(docs ${PROJECT_SOURCE_DIR}/docs)
vellmora_package_documents(vellmora-craft craft ${docs}/mod-files.md ${docs}/mod-file.schema.json
                           ${docs}/mod-stack.schema.json ${docs}/json-output.md)
if(VELLMORA_BUILD_UI)
  vellmora_package_documents(vellmora-editor editor)
  configure_file(${packaging}/vellmora-editor.metainfo.xml ${generated}/vellmora-editor.metainfo.xml @ONLY)
  # AppStream names the file after the component's id.
  install(FILES ${generated}/vellmora-editor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
          RENAME io.github.vellmora_editor.VellmoraEditor.metainfo.xml COMPONENT editor)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME vellmora-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vellmora Editor developers")
set(CPACK_PACKAGE_CONTACT ${VELLMORA_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debian ships programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Both packages come from one source.
set(CPACK_DEBIAN_PACKAGE_SOURCE vellmora-editor)
# The runtime packages, from the libraries each program links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(about_game
    "Vellmora keeps the flight, hull, shield and weapon attributes of its craft\nin a table inside its own executable.")
set(CPACK_COMPONENTS_ALL craft)
set(CPACK_DEBIAN_CRAFT_PACKAGE_NAME vellmora-craft)
set(CPACK_COMPONENT_CRAFT_DESCRIPTION
    "command-line editor for the craft values of the game Vellmora\n${about_game}\n\nvellmora-craft lists, shows, sets and compares those values from the\ncommand line and in scripts, writes changes as small mod files and applies\nthem to another copy of the game, or takes them off again.")
if(VELLMORA_BUILD_UI)
  list(APPEND CPACK_COMPONENTS_ALL editor)
  set(CPACK_DEBIAN_EDITOR_PACKAGE_NAME vellmora-editor)
  set(CPACK_COMPONENT_EDITOR_DESCRIPTION
      "editor for the craft values of the game Vellmora\n${about_game}\n\nVellmora Editor shows the values of the craft you pick in a window and\nwrites your changes back into the executable in place, after a backup of\nthe original.")
  # The window's faces: fonts-liberation2 for the text, fonts-liberation for
  # its narrow face, for captions the regular one cannot fit; and Qt's Wayland
  # platform, without which the window cannot open on a Wayland desktop
  # that has no Xwayland.
  set(CPACK_DEBIAN_EDITOR_PACKAGE_RECOMMENDS "fonts-liberation, fonts-liberation2, qt6-wayland")
  set(CPACK_DEBIAN_EDITOR_PACKAGE_SUGGESTS vellmora-craft)
endif()
include(CPack)
