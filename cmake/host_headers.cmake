# A cross build must not put the host's /usr/include on its include path: a
# header-only library of the host's reaches it through a folder of the build
# that holds only that library's headers.
#   nx_host_headers(<interface target> <folder in /usr/include>)
include_guard(GLOBAL)

function(nx_host_headers target name)
  set(dir ${PROJECT_BINARY_DIR}/${name}-include)
  file(MAKE_DIRECTORY ${dir})
  if(NOT EXISTS ${dir}/${name})
    file(CREATE_LINK /usr/include/${name} ${dir}/${name} SYMBOLIC)
  endif()
  target_include_directories(${target} SYSTEM INTERFACE ${dir})
endfunction()
