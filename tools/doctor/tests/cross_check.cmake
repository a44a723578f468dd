# The libraries the doctor reads from the file's dynamic section or import
# directory are those objdump lists (NEEDED, or "DLL Name").
#   cmake -DDOCTOR=<exe> [-DEMULATOR=<a,b>] -DOBJDUMP=<objdump> -DLIBRARY=<file>
#         -P cross_check.cmake
string(REPLACE "," ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${DOCTOR} ${LIBRARY} --json OUTPUT_VARIABLE json)
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()

set(expected "")
string(REGEX MATCHALL "(NEEDED[ \t]+|DLL Name: )[^ \t\r\n]+" lines "${dump}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^(NEEDED[ \t]+|DLL Name: )" "" name "${line}")
  list(APPEND expected ${name})
endforeach()

set(actual "")
string(JSON count ERROR_VARIABLE error LENGTH "${json}" needed)
if(error)
  message(FATAL_ERROR "no list of needed libraries in the doctor's report:\n${json}")
endif()
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" needed ${i})
    list(APPEND actual ${name})
  endforeach()
endif()

if(NOT expected OR NOT actual STREQUAL expected)
  message(FATAL_ERROR "the doctor reads '${actual}', objdump '${expected}'")
endif()
message(STATUS "both read: ${actual}")
