# The second compiler of the CE conformance build: every product source compiled by clang as
# Microsoft's compiler of Visual Studio 2005 takes C++ (_MSC_VER 1400, C++98, Microsoft's
# extensions and SEH), 32-bit, against the same CE declaration layer, pedantic with warnings as
# errors. Objects only: these run nowhere and link to nothing.
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<dir> -P clang_msvc.cmake
foreach(var SOURCE_DIR BINARY_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "clang_msvc.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/ce_flags.cmake)

# Every source of the program and the library, wherever it lies; the folders of their headers
# and the seam are the include path.
file(GLOB_RECURSE sources ${SOURCE_DIR}/zorvik/*.cpp ${SOURCE_DIR}/zorviklib/*.cpp)
file(GLOB_RECURSE headers ${SOURCE_DIR}/zorvik/*.h ${SOURCE_DIR}/zorviklib/*.h)
set(include_flags -I${SOURCE_DIR}/platform)
foreach(header ${headers})
  get_filename_component(dir ${header} DIRECTORY)
  list(APPEND include_flags -I${dir})
endforeach()
list(REMOVE_DUPLICATES include_flags)

# language-extension-token warns on each of Microsoft's own keywords (__try, __except, __int64,
# __declspec): the device's compiler takes them.
set(flags --target=i686-pc-windows-msvc -fms-compatibility -fms-compatibility-version=14.00
    -std=c++98 -nostdinc -isystem ${CE_LAYER_DIR} -include ${CE_NO_GNU_KEYWORDS}
    ${CE_VERSION_DEFINES} ${CE_PRODUCT_DEFINES} ${include_flags}
    -pedantic -Wall -Wextra -Werror -Wno-language-extension-token)

set(OBJ_DIR ${BINARY_DIR}/clang_msvc)
file(REMOVE_RECURSE ${OBJ_DIR})
file(MAKE_DIRECTORY ${OBJ_DIR})
set(failed "")
foreach(source ${sources})
  file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
  string(REPLACE "/" "_" object ${name})
  execute_process(COMMAND clang++ ${flags} -c ${source} -o ${OBJ_DIR}/${object}.obj
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND failed ${name})
  endif()
endforeach()

list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no product sources found under ${SOURCE_DIR}")
endif()
if(failed)
  string(REPLACE ";" "\n  " failed "${failed}")
  message(FATAL_ERROR "clang in MSVC mode rejects:\n  ${failed}")
endif()
message("clang in MSVC mode (_MSC_VER 1400, C++98) compiles all ${count} product sources.")
