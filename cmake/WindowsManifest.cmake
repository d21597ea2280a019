# vellmora_windows_manifest(target): embeds vellmora.manifest (run as invoker,
# no virtualisation, Windows 10/11, per-monitor DPI awareness, common controls
# 6, long paths) in a Windows executable; does nothing on other platforms.
# vellmora_windows_version(target DESCRIPTION text [ICON file]): adds the
# version resource, from the project's version, and the program's icon.
# Include this file from the top-level CMakeLists.txt: it enables the resource
# compiler, which only works at file scope.
set(VELLMORA_MANIFEST_DIR ${CMAKE_CURRENT_LIST_DIR})
if(WIN32 AND NOT MSVC)
  enable_language(RC)
endif()

function(vellmora_windows_manifest target)
  if(MSVC)
    # The MSVC linker merges .manifest sources into the manifest it embeds.
    target_sources(${target} PRIVATE ${VELLMORA_MANIFEST_DIR}/vellmora.manifest)
  elseif(WIN32)
    target_sources(${target} PRIVATE ${VELLMORA_MANIFEST_DIR}/vellmora-manifest.rc)
    set_source_files_properties(${VELLMORA_MANIFEST_DIR}/vellmora-manifest.rc
                                PROPERTIES OBJECT_DEPENDS ${VELLMORA_MANIFEST_DIR}/vellmora.manifest)
  endif()
endfunction()

# The copyright line of the licence, for the version resource.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELLMORA_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)

function(vellmora_windows_version target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DESCRIPTION;ICON" "" ${ARGN})
  set(VELLMORA_PROGRAM ${target})
  set(VELLMORA_DESCRIPTION "${ARG_DESCRIPTION}")
  # Four numbers, the missing ones 0: 0.3 is 0,3,0,0.
  string(REPLACE "." ";" numbers "${PROJECT_VERSION}")
  list(APPEND numbers 0 0 0)
  list(SUBLIST numbers 0 4 numbers)
  string(JOIN "," VELLMORA_VERSION_COMMAS ${numbers})
  set(VELLMORA_ICON_LINE "")
  if(ARG_ICON)
    set(VELLMORA_ICON_LINE "IDI_ICON1 ICON \"${ARG_ICON}\"")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${VELLMORA_MANIFEST_DIR}/vellmora-version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(ARG_ICON)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ARG_ICON})
  endif()
endfunction()
