# One warnings setting for all of the project's own code; targets link
# vellmora_warnings. Third-party headers come in as system includes and
# are not affected.
add_library(vellmora_warnings INTERFACE)
if(MSVC)
  target_compile_options(vellmora_warnings INTERFACE /W4 /WX /permissive-)
else()
  target_compile_options(vellmora_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-qual
    -Wimplicit-fallthrough -Werror)
endif()
