# NxAccountSdk.hpp compiled below C++17 gives exactly one error, its own, and
# none from the standard headers after it.
#   cmake -DCXX=<compiler> -DINCLUDE=<include folder> -P check_hpp_below_cxx17.cmake
execute_process(
  COMMAND ${CXX} -std=c++14 -fsyntax-only -x c++ -I${INCLUDE} -
  INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/uses_hpp.cpp.in
  RESULT_VARIABLE result
  ERROR_VARIABLE errors
  OUTPUT_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "NxAccountSdk.hpp compiled as C++14")
endif()
string(REGEX MATCHALL "error:" found "${errors}")
list(LENGTH found count)
if(NOT count EQUAL 1 OR NOT errors MATCHES "NxAccountSdk.hpp needs C\\+\\+17 or later")
  message(FATAL_ERROR "expected one error, the header's own; the compiler said:\n${errors}")
endif()
message(STATUS "one error: the header's own")
