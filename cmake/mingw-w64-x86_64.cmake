# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, for std::thread), tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRIN_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTRIN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRIN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRIN_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRIN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Only system DLLs beside the .exe: the C++ runtime, winpthreads and zlib
# go in statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

find_program(VELTRIN_WINE wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTRIN_WINE})
