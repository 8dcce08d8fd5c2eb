# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers, posix
# thread model (GoogleTest needs std::thread and std::mutex, which the win32
# thread model lacks). Everything is linked static, so bitloom.exe imports
# only KERNEL32.dll and msvcrt.dll. tools/windows/build.sh drives it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_mingw}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_mingw}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_mingw}-windres)

# Libraries and headers come from the MinGW tree and from the folder the
# dependencies were built into (BITLOOM_WINDOWS_DEPS); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(DEFINED ENV{BITLOOM_WINDOWS_DEPS})
  set(BITLOOM_WINDOWS_DEPS "$ENV{BITLOOM_WINDOWS_DEPS}" CACHE PATH "Prefix of the Windows builds of libpng and GoogleTest")
endif()
if(BITLOOM_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${BITLOOM_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static archives only: libz.dll.a or libpng16.dll.a would make the program
# depend on DLLs that a Windows machine does not have.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
