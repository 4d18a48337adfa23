# SPDX-License-Identifier: MIT
# Cross build of the 32-bit Windows DLLs with Debian's mingw-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64-i686.cmake
# Test executables run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(Q5T_MINGW_TRIPLET i686-w64-mingw32)
# The posix thread model: std::thread and std::mutex exist, and with -static its
# winpthread is linked in rather than shipped beside the DLL.
find_program(CMAKE_C_COMPILER NAMES ${Q5T_MINGW_TRIPLET}-gcc-posix ${Q5T_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${Q5T_MINGW_TRIPLET}-g++-posix ${Q5T_MINGW_TRIPLET}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${Q5T_MINGW_TRIPLET}-windres)
find_program(Q5T_OBJDUMP NAMES ${Q5T_MINGW_TRIPLET}-objdump)
find_program(Q5T_DLLTOOL NAMES ${Q5T_MINGW_TRIPLET}-dlltool)

# Floating point in SSE registers, rounded to the type's precision as on every other build,
# not in the x87 unit's 80 bits (positions and flash values would differ in the last unit).
# Every Windows that runs on 32-bit x86 since Windows 8 requires SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${Q5T_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained binaries: the GCC runtime, the C++ library and winpthread are linked in, so
# that nothing but system DLLs has to lie beside q5table.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

find_program(Q5T_WINE NAMES wine)
if(Q5T_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${Q5T_WINE})
endif()
