# The Windows build (x86-64), cross-compiled on Debian with MinGW-w64: the -posix compilers, whose
# C++ library has std::thread. The libraries Debian has no MinGW build of are built by
# tools/build-windows-deps into STARLIT_WINDOWS_DEPS (build/windows-deps by default); zlib is
# Debian's own (libz-mingw-w64-dev).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(STARLIT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STARLIT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STARLIT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${STARLIT_MINGW}-windres)

if(NOT STARLIT_WINDOWS_DEPS)
  get_filename_component(STARLIT_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix" ABSOLUTE)
endif()
set(STARLIT_WINDOWS_DEPS "${STARLIT_WINDOWS_DEPS}" CACHE PATH "where tools/build-windows-deps installed the libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${STARLIT_MINGW} "${STARLIT_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries only: the program is one .exe that needs no DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
