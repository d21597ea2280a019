# Sourced by scripts/package-linux.sh and scripts/test-linux-portable.sh: what
# the portable Linux download leaves to the host.
# shellcheck shell=bash disable=SC2034

# The C library, which cannot be carried along; the OpenGL dispatch libraries,
# which load the host's own drivers; and expat, which those drivers and the
# host's fontconfig load already (Debian 12's would raise the glibc needed to
# 2.36 for its arc4random).
host_library='^(linux-vdso|ld-linux-x86-64|libc|libm|libmvec|libdl|libpthread|librt|libresolv|libutil|libanl|libGL|libEGL|libGLX|libOpenGL|libGLdispatch|libGLESv2|libexpat)\.so'
