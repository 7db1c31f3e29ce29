# Cross-build for 64-bit Windows with Debian's MinGW-w64 g++ (the posix-threads
# variant, for std::thread). Libraries come from two places only: what Debian
# ships built for MinGW (/usr/x86_64-w64-mingw32) and the prefix that
# scripts/windows-deps fills; never the Linux system's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KIT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KIT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KIT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KIT_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${KIT_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KIT_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KIT_WINDOWS_PREFIX)
  get_filename_component(KIT_WINDOWS_PREFIX
    "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix" ABSOLUTE)
endif()
# try_compile projects read this file again and need the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KIT_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${KIT_WINDOWS_PREFIX}" /usr/${KIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH "${KIT_WINDOWS_PREFIX}")

# Each .exe stands alone: static libraries over import libraries, and the
# compiler's own runtime (libgcc, libstdc++, winpthread) linked in.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static.cmake")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# pkg-config sees only the two MinGW trees, and static linking needs the
# private libraries of each package too.
set(ENV{PKG_CONFIG_LIBDIR}
  "${KIT_WINDOWS_PREFIX}/lib/pkgconfig:${KIT_WINDOWS_PREFIX}/share/pkgconfig:/usr/${KIT_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)
