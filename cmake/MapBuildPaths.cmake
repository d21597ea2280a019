# Downloads with the same bytes from the same commit wherever they are built:
# the source and build folders' paths left out of the programs (debug
# information, and so the build id that stripping keeps; __FILE__), and on
# Windows no link time in the programs' headers. Off for the daily loop, whose
# debugger wants the real paths; the scripts that make downloads turn it on.
option(VELLMORA_MAP_BUILD_PATHS "Map the source and build folders out of the programs" OFF)
if(VELLMORA_MAP_BUILD_PATHS AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  # The build folder may lie inside the source folder: the compiler takes the
  # last map that matches, so it comes second.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  # moc's files name each header by the way from the build folder to it,
  # which differs between folders; by the include folder instead.
  set(CMAKE_AUTOMOC_PATH_PREFIX ON)
  if(WIN32)
    add_link_options(LINKER:--no-insert-timestamp)
  endif()
endif()
