# nx_separate_debug_info(<target>): the debug information of a shared library
# in a file of its own beside it, for symbolising crash reports from the
# field. Installed only by the component DebugSymbols
# (cmake --install <build> --component DebugSymbols):
#   GCC, Clang, MinGW-w64  <library file>.debug, which the stripped library
#                          names in its .gnu_debuglink section; debuggers and
#                          addr2line find it beside the library
#   MSVC                   <library>.pdb
# Called in the folder that creates the target (a POST_BUILD step must be).
option(NXACCOUNT_SEPARATE_DEBUG_INFO
  "Move the library's debug information into <library>.debug (GNU toolchains)" ON)

include(GNUInstallDirs)

function(nx_separate_debug_info target)
  if(WIN32)
    set(destination ${CMAKE_INSTALL_BINDIR})
  else()
    set(destination ${CMAKE_INSTALL_LIBDIR})
  endif()

  if(MSVC)
    install(FILES $<TARGET_PDB_FILE:${target}>
      DESTINATION ${destination} COMPONENT DebugSymbols EXCLUDE_FROM_ALL OPTIONAL)
    return()
  endif()
  if(NOT NXACCOUNT_SEPARATE_DEBUG_INFO)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "NXACCOUNT_SEPARATE_DEBUG_INFO needs objcopy; none was found")
  endif()
  # After each link the debug sections are copied out, then stripped from the
  # library, which gets the link to the copy (its file name and checksum).
  set(debug_file $<TARGET_FILE:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug_file}
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${debug_file} $<TARGET_FILE:${target}>
    VERBATIM)
  install(FILES ${debug_file}
    DESTINATION ${destination} COMPONENT DebugSymbols EXCLUDE_FROM_ALL)
endfunction()
