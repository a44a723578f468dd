# Writes OUTPUT with one NX_EXPORT(Name, jsName) per `NXACCOUNT_API int
# Name(...);` declaration of HEADER, in the header's order: the addon's table
# of exports and of the JavaScript methods that call them (src/addon.cc takes
# each function's type from the header's declaration, and from that type how
# its method passes the arguments).
#   cmake -DHEADER=<NxAccountSdk.h> -DOUTPUT=<nxaccount_exports.inc> -P exports_inc.cmake
cmake_minimum_required(VERSION 3.20)
# A method is named as its export with the first letter in lower case, but
# for the exports called by another export's method: load() registers the
# notify callback, and signIn(kind) calls the sign-in that kind picks.
set(js_name_RegisterNotifyFunction load)
set(js_name_AccountPickerSignIn signIn)
set(js_name_SilentSignIn signIn)

file(STRINGS "${HEADER}" lines REGEX "^NXACCOUNT_API int [A-Za-z_][A-Za-z0-9_]* *\\(")
set(rows "")
# A line's ";" splits it in the list: only the part with the name matches.
foreach(line IN LISTS lines)
  if(line MATCHES "^NXACCOUNT_API int ([A-Za-z_][A-Za-z0-9_]*) *\\(")
    set(name "${CMAKE_MATCH_1}")
    if(DEFINED js_name_${name})
      set(js_name "${js_name_${name}}")
    else()
      string(SUBSTRING "${name}" 0 1 first)
      string(TOLOWER "${first}" first)
      string(SUBSTRING "${name}" 1 -1 rest)
      set(js_name "${first}${rest}")
    endif()
    string(APPEND rows "NX_EXPORT(${name}, ${js_name})\n")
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
