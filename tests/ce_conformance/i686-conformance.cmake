# Toolchain of the CE conformance build: 32-bit i686 mingw-w64 g++ standing in for the WM6
# SDK's compiler, our CE declaration layer instead of any system header, and no default
# library: a program links only against the import libraries of the device's DLLs and the
# start-up stand-in, both made by conformance.cmake into ZORVIK_CE_LIB_DIR. The flags are forced
# into the cache, so every configure checks with the ones written here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Compiler checks only compile: a test program could not link without the stand-ins.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZORVIK_CE_LIB_DIR)

include(${CMAKE_CURRENT_LIST_DIR}/ce_flags.cmake)
string(REPLACE ";" " " _ce_defines "${CE_VERSION_DEFINES}")
# -pedantic-errors: no GNU extension passes, as the device's compiler has none; the GNU keywords
# that pedantic lets through are poisoned.
set(_ce_checks "-Wall -Wextra -Werror -pedantic-errors -include ${CE_NO_GNU_KEYWORDS}")
set(CMAKE_C_FLAGS "-nostdinc -isystem ${CE_LAYER_DIR} ${_ce_defines} ${_ce_checks}"
    CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS "-nostdinc -nostdinc++ -isystem ${CE_LAYER_DIR} ${_ce_defines} ${_ce_checks}"
    CACHE STRING "" FORCE)
set(CMAKE_RC_FLAGS "-I${CE_LAYER_DIR} ${_ce_defines}" CACHE STRING "" FORCE)

# CE images: subsystem Windows CE 5.02, the stand-ins' entry points.
set(_ce_link "-nostdlib -Wl,--subsystem,wince:5.02 -L${ZORVIK_CE_LIB_DIR}")
set(CMAKE_EXE_LINKER_FLAGS "${_ce_link} -Wl,--entry=_WinMainCRTStartup" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS "${_ce_link} -Wl,--entry=__DllMainCRTStartup" CACHE STRING "" FORCE)
# In place of the platform's default libraries: the start-up stand-in, and gcc's helpers for
# what the compiler itself calls (64-bit division), as the SDK's compiler has its own.
set(CMAKE_C_STANDARD_LIBRARIES "-lcorelibc -lgcc" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "-lcorelibc -lgcc" CACHE STRING "" FORCE)
