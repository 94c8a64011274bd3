# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain, in its
# posix-threads variant (the one whose libstdc++ has std::thread):
#   cmake -S . -B build/windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELVO_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELVO_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVO_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELVO_MINGW_TARGET}-windres)

# Headers and libraries come from the target's own tree, never from the
# build machine's /usr; programs (windres, python3) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELVO_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables carry the compiler's runtime (libstdc++, libgcc, winpthread)
# inside them, so they need no DLL beyond the system's. The linker reserves
# 2 MiB for the main thread's stack unless told; Windows programs keep 1 MiB.
#
# In C++23, GCC 12 makes std::type_info::operator== an inline function, which
# mingw's static libstdc++ (tinfo.o) also defines out of line; the two are the
# same comparison, and the linker is told to keep the first (GCC bug 110572).
# The Linux build still catches every duplicate definition of our own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--stack,1048576 -Wl,--allow-multiple-definition")
