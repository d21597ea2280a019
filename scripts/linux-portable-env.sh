# Sourced by scripts/package-linux.sh and scripts/test-linux-portable.sh: what
# the portable Linux download leaves to the host.
# shellcheck shell=bash disable=SC2034

# The C library's own, which come with it wherever it is and cannot be
# carried along.
c_names='linux-vdso|ld-linux-x86-64|libc|libm|libmvec|libdl|libpthread|librt|libresolv|libutil|libanl'
c_library="^($c_names)\\.so"
# Those, the OpenGL dispatch libraries, which load the host's own drivers and
# must match them; and expat, which those drivers and the host's fontconfig
# load already (Debian 12's would raise the glibc needed to 2.36 for its
# arc4random).
host_library="^($c_names|libGL|libEGL|libGLX|libOpenGL|libGLdispatch|libGLESv2|libexpat)\\.so"
