# Cross-builds a 32-bit Windows console program from Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Nothing beyond the system's own libraries at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# LDFLAGS in the environment are the build machine's, for its own linker
# (Debian's -Wl,-z,relro, which the PE linker refuses).
unset(ENV{LDFLAGS})
# The version resource and the stripped program in the zip. windres hands
# the script to the preprocessor through a shell unless it goes through a
# file, and the shell would read a `$` in the build path.
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_RC_FLAGS_INIT --use-temp-file)
set(CMAKE_STRIP i686-w64-mingw32-strip)
