# vellmora_windows_manifest(target): embeds vellmora.manifest (run as invoker,
# no virtualisation) in a Windows executable; does nothing on other platforms.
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
