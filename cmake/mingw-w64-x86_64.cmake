# Cross-compiling for 64-bit Windows with Debian's MinGW-w64; the tests then run under Wine
# (CMAKE_CROSSCOMPILING_EMULATOR).
#
# The libraries built for Windows (Qt, libmosquitto, OpenSSL: see tools/windows/deps.sh) are
# found through CMAKE_PREFIX_PATH, each prefix searched as a root of its own. With
# TVK_WINDOWS_RUNTIME_DLLS the programs take the C and C++ runtimes from MinGW's DLLs, as Qt's
# DLLs do, instead of linking them in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A package of the host (nlohmann-json in /usr/share/cmake) would bring the host's headers.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 warns of an overlapping copy inside MinGW's std::string when optimising (its bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TVK_WINDOWS_RUNTIME_DLLS)
if(NOT TVK_WINDOWS_RUNTIME_DLLS)
    # The runtimes linked in, so that the test programs need no DLLs beside them.
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

find_program(WINE_PROGRAM NAMES wine64 wine)
if(WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_PROGRAM})
endif()
