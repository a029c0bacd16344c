# Cross-building the Windows program on Linux with mingw-w64: 64-bit, linked
# statically so that pixalune.exe imports only the system's own DLLs.
# The -posix compilers: with the win32 thread model GCC 12 has no std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PIXALUNE_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PIXALUNE_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PIXALUNE_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${PIXALUNE_MINGW_HOST}-windres)

# The C libraries built once per machine by scripts/mingw-deps.sh, each under a
# name that points at the version built; zlib comes from Debian's mingw package.
set(PIXALUNE_MINGW_CACHE "$ENV{PIXALUNE_MINGW_CACHE}")
if(NOT PIXALUNE_MINGW_CACHE)
  set(PIXALUNE_MINGW_CACHE /var/cache/pixalune/mingw)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${PIXALUNE_MINGW_HOST}
    ${PIXALUNE_MINGW_CACHE}/libjpeg-turbo ${PIXALUNE_MINGW_CACHE}/libpng ${PIXALUNE_MINGW_CACHE}/giflib)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: an import library would make the program need a DLL.
# Windows' platform module sets the suffixes again after this file (import
# libraries first), and FindZLIB adds .dll.a: zlib is asked for its static archive.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The tests run under Wine, each in the build's one prefix (scripts/wine-run.sh).
get_filename_component(PIXALUNE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PIXALUNE_SOURCE_DIR}/scripts/wine-run.sh)
