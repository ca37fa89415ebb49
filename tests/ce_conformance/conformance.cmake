# The CE conformance build, run by ctest as a script:
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<dir> -DICON_DIR=<dir with zorvik.ico> -P conformance.cmake
# Makes the import libraries of the device's DLLs from lib/*.def and the start-up stand-in,
# then configures and builds cmake/device with the i686 conformance toolchain. Any compile or
# link error fails it.
foreach(var SOURCE_DIR BINARY_DIR ICON_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "conformance.cmake needs -D${var}=...")
  endif()
endforeach()

set(HERE ${SOURCE_DIR}/tests/ce_conformance)
include(${HERE}/ce_flags.cmake)
set(LIB_DIR ${BINARY_DIR}/lib)

# The README's device recipes must define the CE version as this build does.
file(READ ${SOURCE_DIR}/README.md readme)
foreach(define ${CE_VERSION_DEFINES})
  string(REGEX REPLACE "^-D([A-Za-z0-9_]+)=.*" "\\1" macro ${define})
  string(REGEX REPLACE "^-D" "" expected ${define})
  string(REGEX MATCHALL "([/-]D|[^A-Za-z0-9_])${macro}=[0-9A-Fa-fx]+" found "${readme}")
  foreach(hit ${found})
    string(REGEX REPLACE "^.*(${macro}=)" "\\1" hit "${hit}")
    if(NOT hit STREQUAL expected)
      message(FATAL_ERROR "README.md defines ${hit} where the conformance build defines ${expected}")
    endif()
  endforeach()
endforeach()
file(MAKE_DIRECTORY ${LIB_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " line "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${line}")
  endif()
endfunction()

# The names stay as the .def spells them: the layer's calls are undecorated, as on the device.
foreach(dll coredll aygshell MSM_CLK wce_rex)
  run(i686-w64-mingw32-dlltool --input-def ${HERE}/lib/${dll}.def
      --output-lib ${LIB_DIR}/lib${dll}.a)
endforeach()

# The start-up stand-ins, one archive member each, so a program does not pull in DllMain.
set(objects "")
foreach(part winmain_startup dllmain_startup)
  run(i686-w64-mingw32-g++-posix -std=c++98 -Wall -Wextra -Werror -pedantic-errors
      -include ${CE_NO_GNU_KEYWORDS} -nostdinc -nostdinc++ -isystem ${CE_LAYER_DIR}
      ${CE_VERSION_DEFINES} -DUNICODE -D_UNICODE
      -c ${HERE}/corelibc/${part}.cpp -o ${LIB_DIR}/${part}.o)
  list(APPEND objects ${LIB_DIR}/${part}.o)
endforeach()
file(REMOVE ${LIB_DIR}/libcorelibc.a)
run(i686-w64-mingw32-ar rcs ${LIB_DIR}/libcorelibc.a ${objects})

# Configured every time, so the toolchain's flags are always the current ones; the images are
# always linked again, since the import libraries above are not file dependencies of the link.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/device -B ${BINARY_DIR}/device -G Ninja
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DCMAKE_TOOLCHAIN_FILE=${HERE}/i686-conformance.cmake
    -DZORVIK_CE_LIB_DIR=${LIB_DIR}
    -DZORVIK_ICON_DIR=${ICON_DIR})
file(REMOVE ${BINARY_DIR}/device/Zorvik.exe ${BINARY_DIR}/device/ZorvikLib.dll)
run(${CMAKE_COMMAND} --build ${BINARY_DIR}/device)
