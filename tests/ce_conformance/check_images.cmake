# Prints the import tables of the two 32-bit images and checks that each is a Windows CE image
# naming only the DLLs it may bind on the device, by undecorated names, and that ZorvikLib
# exports its two entries by name as ordinals 1 and 2:
#   cmake -DBINARY_DIR=<dir> -P check_images.cmake
set(DEVICE_DIR ${BINARY_DIR}/device)
set(failures "")

function(dump image out_var)
  execute_process(COMMAND i686-w64-mingw32-objdump -p ${DEVICE_DIR}/${image}
                  OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read ${DEVICE_DIR}/${image}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The import section of objdump's report: from "The Import Tables" to the next section.
function(imports text dlls_var names_var)
  string(REGEX MATCH "The Import Tables.*" section "${text}")
  string(REGEX REPLACE "\n(The Export Tables|PE File Base Relocations|The Function Table).*" ""
         section "${section}")
  message("${section}")
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${section}")
  set(dlls "")
  foreach(line ${lines})
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(TOUPPER "${dll}" dll)
    list(APPEND dlls ${dll})
  endforeach()
  list(SORT dlls)
  # Entry lines: vma, hint, name.
  string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [^\n]+" entries "${section}")
  set(names "")
  foreach(entry ${entries})
    string(REGEX REPLACE "^\n\t[0-9a-f]+\t +[0-9]+  " "" name "${entry}")
    list(APPEND names "${name}")
  endforeach()
  set(${dlls_var} "${dlls}" PARENT_SCOPE)
  set(${names_var} "${names}" PARENT_SCOPE)
endfunction()

function(expect_ce_image image text)
  if(NOT text MATCHES "\nSubsystem[ \t]+00000009")
    set(failures "${failures}${image} is not a Windows CE image\n" PARENT_SCOPE)
  endif()
endfunction()

function(expect_dlls image actual expected)
  list(SORT expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    set(failures "${failures}${image} imports from [${actual}], expected only [${expected}]\n"
        PARENT_SCOPE)
  endif()
endfunction()

function(expect_undecorated image names)
  foreach(name ${names})
    if(name MATCHES "@")
      set(failures "${failures}${image} imports a decorated name: ${name}\n" PARENT_SCOPE)
    endif()
  endforeach()
  list(LENGTH names count)
  if(count EQUAL 0)
    set(failures "${failures}${image}: no imported names found\n" PARENT_SCOPE)
  endif()
endfunction()

message("==== Zorvik.exe")
dump(Zorvik.exe exe_text)
expect_ce_image(Zorvik.exe "${exe_text}")
imports("${exe_text}" exe_dlls exe_names)
expect_dlls(Zorvik.exe "${exe_dlls}" "AYGSHELL.DLL;COREDLL.DLL")
expect_undecorated(Zorvik.exe "${exe_names}")

message("==== ZorvikLib.dll")
dump(ZorvikLib.dll lib_text)
expect_ce_image(ZorvikLib.dll "${lib_text}")
imports("${lib_text}" lib_dlls lib_names)
expect_dlls(ZorvikLib.dll "${lib_dlls}" "COREDLL.DLL;MSM_CLK.DLL;WCE_REX.DLL")
expect_undecorated(ZorvikLib.dll "${lib_names}")

# Ordinal = base + index in the name table.
string(REGEX MATCH "The Export Tables.*\\[Ordinal/Name Pointer\\] Table[^\n]*\n[^\n]*\n[^\n]*\n"
       exports "${lib_text}")
string(REGEX MATCH "Ordinal Base[ \t]+[0-9]+" base "${exports}")
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table.*" names "${exports}")
message("${base}\n${names}")
if(NOT base MATCHES "[ \t]1$" OR NOT names MATCHES "\\[   0\\] EnableFlashLight\n"
   OR NOT names MATCHES "\\[   1\\] SetFlashLightDegree\n")
  set(failures "${failures}ZorvikLib.dll does not export EnableFlashLight @1 and SetFlashLightDegree @2 by their plain names\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message("The images import only from the device's DLLs, by plain names.")
