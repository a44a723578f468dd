# A configure that lacks a package names the Debian package and what it is
# for: the project configured once per missing package, each hidden from
# CMake (CMAKE_DISABLE_FIND_PACKAGE_<name>).
#   cmake -DSOURCE=<source folder> -DWORK=<scratch folder> -P check_missing_packages.cmake
cmake_minimum_required(VERSION 3.25)
set(cases
  "Boost|-DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON|libboost-dev is missing: Boost.Beast is the test kit's HTTP client and nxaccount-emulator's HTTP server"
  "nlohmann_json|-DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON|nlohmann-json3-dev is missing: nlohmann/json"
  "GTest|-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON|libgtest-dev is missing: GoogleTest runs the unit tests")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 option)
  list(GET case 2 expected)
  file(REMOVE_RECURSE ${WORK}/${name})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/${name} -DNXACCOUNT_BUILD_TESTS=ON ${option}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REGEX REPLACE "[ \n]+" " " said "${errors}")
  if(result EQUAL 0)
    string(APPEND failures "\n  without ${name} the configure passed")
  elseif(NOT said MATCHES "CMake Error at [^ ]*missing_package.cmake" OR NOT said MATCHES "${expected}"
         OR NOT said MATCHES "apt-get install")
    string(APPEND failures "\n  without ${name} the configure said:\n${errors}")
  endif()
  file(REMOVE_RECURSE ${WORK}/${name})
endforeach()
if(failures)
  message(FATAL_ERROR "configure without a package:${failures}")
endif()
