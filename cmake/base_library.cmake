# The base service library that the shipped NxAccountSdk links, as the
# interface target nxaccount_base:
#   NXACCOUNT_BASE_LIBRARY empty       the test kit (qvscore_base of this build),
#                                      for development and CI
#   NXACCOUNT_BASE_LIBRARY=<file>      the vendor's qvscore_base: its import
#                                      library on Windows, the shared library
#                                      on Linux
# Only the library links it. The tests link the library's objects, or the
# library itself, with the kit, which the loader finds under the vendor
# library's name in the build tree.
#
# The library is linked by file, not as a CMake target, so that the installed
# package names no base library: an application ships the vendor's.
set(NXACCOUNT_BASE_LIBRARY "" CACHE FILEPATH
  "The vendor's qvscore_base to link (import library on Windows, shared library on Linux); empty: the test kit")

add_library(nxaccount_base INTERFACE)

if(NXACCOUNT_BASE_LIBRARY STREQUAL "")
  target_link_libraries(nxaccount_base INTERFACE $<TARGET_LINKER_FILE:qvscore_base>)
  add_dependencies(nxaccount_base qvscore_base)
  return()
endif()

if(NOT EXISTS "${NXACCOUNT_BASE_LIBRARY}" OR IS_DIRECTORY "${NXACCOUNT_BASE_LIBRARY}")
  message(FATAL_ERROR "NXACCOUNT_BASE_LIBRARY: ${NXACCOUNT_BASE_LIBRARY} is not a file")
endif()
message(STATUS "NxAccountSdk links the base library ${NXACCOUNT_BASE_LIBRARY}")

if(WIN32)
  # The import library names the DLL (qvscore_base.dll), which the kit's
  # name matches in the build tree.
  target_link_libraries(nxaccount_base INTERFACE "${NXACCOUNT_BASE_LIBRARY}")
  return()
endif()

# An ELF library is recorded by its SONAME; one without a SONAME by the name
# that the linker was given, so it is linked as -l<name>, not by its path.
execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${NXACCOUNT_BASE_LIBRARY}"
  OUTPUT_VARIABLE _nx_base_headers RESULT_VARIABLE _nx_rc ERROR_QUIET)
if(NOT _nx_rc EQUAL 0)
  message(FATAL_ERROR "NXACCOUNT_BASE_LIBRARY: ${CMAKE_OBJDUMP} cannot read ${NXACCOUNT_BASE_LIBRARY}")
endif()
get_filename_component(_nx_base_file "${NXACCOUNT_BASE_LIBRARY}" NAME)
get_filename_component(_nx_base_dir "${NXACCOUNT_BASE_LIBRARY}" DIRECTORY)
if(_nx_base_headers MATCHES "\n[ \t]*SONAME[ \t]+([^ \t\n]+)")
  set(NX_BASE_SONAME ${CMAKE_MATCH_1})
  target_link_libraries(nxaccount_base INTERFACE "${NXACCOUNT_BASE_LIBRARY}")
elseif(_nx_base_file MATCHES "^lib(.+)\\.so$")
  set(NX_BASE_SONAME ${_nx_base_file})
  target_link_directories(nxaccount_base INTERFACE "${_nx_base_dir}")
  target_link_libraries(nxaccount_base INTERFACE "-l${CMAKE_MATCH_1}")
else()
  message(FATAL_ERROR "NXACCOUNT_BASE_LIBRARY: ${_nx_base_file} has no SONAME, and its name is not lib<name>.so")
endif()

# The programs of the build tree link the library without its base library;
# the linker checks the library's references against the vendor's.
string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-rpath-link,${_nx_base_dir}")

# In the build tree the kit answers to the vendor library's SONAME, so that
# the tests, which load the library with the kit, load the kit only.
if(NX_BASE_SONAME MATCHES "^libqvscore_base\\.so\\.(.+)$")
  set_target_properties(qvscore_base PROPERTIES SOVERSION ${CMAKE_MATCH_1})
elseif(NOT NX_BASE_SONAME STREQUAL "libqvscore_base.so")
  message(WARNING "NXACCOUNT_BASE_LIBRARY: the SONAME ${NX_BASE_SONAME} is not libqvscore_base.so[.<version>]; "
    "the tests of the library built against it will not find the kit in its place")
endif()
