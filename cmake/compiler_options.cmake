# Warnings and language options for every target of the build, chosen by the
# compiler: GCC and Clang on Linux and MinGW-w64, MSVC (cl) on Windows.
# NXACCOUNT_WARNINGS_AS_ERRORS turns warnings into errors. Resource scripts
# get none of these.
if(MSVC)
  # /permissive-: standard C++ only; /utf-8: sources and their strings are
  # UTF-8; /Zc:__cplusplus: the macro tells the standard in use.
  add_compile_options(
    $<$<COMPILE_LANGUAGE:C,CXX>:/W4>
    $<$<COMPILE_LANGUAGE:C,CXX>:/utf-8>
    $<$<COMPILE_LANGUAGE:CXX>:/permissive->
    $<$<COMPILE_LANGUAGE:CXX>:/Zc:__cplusplus>
    # C4324 says that alignas padded a structure, which is what it is for.
    $<$<COMPILE_LANGUAGE:C,CXX>:/wd4324>
  )
  if(NXACCOUNT_WARNINGS_AS_ERRORS)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:/WX>)
  endif()
  # The standard C functions (strcpy, getenv...) are used where the sizes are
  # known; their _s variants exist on Windows only.
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
else()
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wall> $<$<COMPILE_LANGUAGE:C,CXX>:-Wextra>)
  if(NXACCOUNT_WARNINGS_AS_ERRORS)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
  endif()
endif()

# Test programs are built to compile quickly rather than to run fast: light
# optimisation and line tables only (enough for a debugger's or a sanitizer's
# stack trace). The folders of tests call this before their targets.
macro(nx_quick_test_build)
  if(NOT MSVC)
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Og> $<$<COMPILE_LANGUAGE:C,CXX>:-g1>)
  endif()
endmacro()
