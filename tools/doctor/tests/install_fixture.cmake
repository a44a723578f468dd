# A fixture folder as `cmake --install` lays it out: installs COMPONENTS of
# BUILD into PREFIX, then copies into the folder of the installed LIBRARY the
# installed file named BESIDE (the test kit, from its own folder), or
# BASE_FILE under the name BASE_NAME.
#   cmake -DBUILD=<dir> -DPREFIX=<dir> -DCOMPONENTS=<a,b> -DLIBRARY=<file name>
#         [-DCONFIG=<config>] [-DBESIDE=<file name>] [-DBASE_FILE=<file> -DBASE_NAME=<name>]
#         -P install_fixture.cmake
string(REPLACE "," ";" components "${COMPONENTS}")
file(REMOVE_RECURSE ${PREFIX})
foreach(component IN LISTS components)
  set(config "")
  if(CONFIG)
    set(config --config ${CONFIG})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component ${component} ${config}
    RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD} --component ${component} failed")
  endif()
endforeach()

file(GLOB_RECURSE library ${PREFIX}/*/${LIBRARY})
if(NOT library)
  message(FATAL_ERROR "${LIBRARY} is not installed below ${PREFIX}")
endif()
get_filename_component(folder "${library}" DIRECTORY)
if(BESIDE)
  file(GLOB_RECURSE beside ${PREFIX}/*/${BESIDE})
  if(NOT beside)
    message(FATAL_ERROR "${BESIDE} is not installed below ${PREFIX}")
  endif()
  file(COPY ${beside} DESTINATION ${folder})
endif()
if(BASE_FILE)
  file(COPY_FILE ${BASE_FILE} ${folder}/${BASE_NAME})
endif()
