# Writes OUTPUT with one NX_EXPORT(Name) per `NXACCOUNT_API int Name(...);`
# declaration of HEADER, in the header's order: the addon's table of exports
# (src/addon.cc takes each function's type from the header's declaration).
#   cmake -DHEADER=<NxAccountSdk.h> -DOUTPUT=<nxaccount_exports.inc> -P exports_inc.cmake
cmake_minimum_required(VERSION 3.20)
file(STRINGS "${HEADER}" lines REGEX "^NXACCOUNT_API int [A-Za-z_][A-Za-z0-9_]* *\\(")
set(rows "")
# A line's ";" splits it in the list: only the part with the name matches.
foreach(line IN LISTS lines)
  if(line MATCHES "^NXACCOUNT_API int ([A-Za-z_][A-Za-z0-9_]*) *\\(")
    string(APPEND rows "NX_EXPORT(${CMAKE_MATCH_1})\n")
  endif()
endforeach()
if(rows STREQUAL "")
  message(FATAL_ERROR "${HEADER} declares no NXACCOUNT_API function")
endif()
set(text "// Generated from NxAccountSdk.h by cmake/exports_inc.cmake: do not edit.\n${rows}")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
# Unchanged output keeps its time stamp, so that nothing is rebuilt for it.
if(NOT "${previous}" STREQUAL "${text}")
  file(WRITE "${OUTPUT}" "${text}")
endif()
