# Native builds use Debian's GoogleTest; the cross build compiles the
# sources that Debian ships in /usr/src/googletest with the cross toolchain.
include(${CMAKE_CURRENT_LIST_DIR}/missing_package.cmake)
if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    nx_require_package(FALSE googletest "the cross build compiles GoogleTest's sources for the tests")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest 1.12 and later define the GTest:: aliases themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest QUIET)
  nx_require_package(GTest_FOUND libgtest-dev "GoogleTest runs the unit tests (NXACCOUNT_BUILD_TESTS)")
endif()
include(GoogleTest)

# Registers a GoogleTest binary with CTest: test by test natively; as one
# test under an emulator, where listing the tests at build time would start
# the emulator for every binary.
function(nx_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
