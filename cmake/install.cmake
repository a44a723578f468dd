# What `cmake --install` lays out, in install components:
#   Runtime       the shared library (bin/NxAccountSdk.dll or lib/libNxAccountSdk.so.*)
#   Development   the public headers, the import library or the .so link, the CMake
#                 package (NxAccountSdk::NxAccountSdk) and nxaccountsdk.pc; and
#                 nxaccount-doctor, whose rule is in tools/doctor
#   TestKit       the test kit built as qvscore_base, in a folder of its own
#                 (lib/nxaccount-testkit; its DLL in bin/nxaccount-testkit), its
#                 headers under include/NxAccountSdk/testkit, its scenarios, its
#                 export set (NxAccountSdk::TestKit, package component TestKit)
#                 and nxaccountsdk-testkit.pc
#   DebugSymbols  the library's separate debug information (cmake/debug_info.cmake)
# A plain install holds Runtime and Development only. The kit and the debug
# information come only when their component is named (--component TestKit):
# the library looks for its base library in its own folder first, where only
# the real one may be found.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NxAccountSdk)
set(NX_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(NX_KIT_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/NxAccountSdk/testkit)
set(NX_KIT_LIBDIR ${CMAKE_INSTALL_LIBDIR}/nxaccount-testkit)
set(NX_KIT_BINDIR ${CMAKE_INSTALL_BINDIR}/nxaccount-testkit)
set(NX_KIT_SCENARIOS_DIR ${CMAKE_INSTALL_DATADIR}/NxAccountSdk/testkit/scenarios)

# The library finds the base library beside itself on Linux; the linker also
# looks there for it when a consumer links. In the build tree too, where the
# kit lies beside it under the base library's name.
if(NOT WIN32)
  set_target_properties(NxAccountSdk PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
endif()

# The kit's include folders are source folders, valid in the build tree only;
# the installed kit has its own.
get_target_property(_nx_kit_includes qvscore_base INTERFACE_INCLUDE_DIRECTORIES)
if(_nx_kit_includes)
  list(TRANSFORM _nx_kit_includes REPLACE "^([^$].*)$" "$<BUILD_INTERFACE:\\1>")
  set_target_properties(qvscore_base PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_nx_kit_includes}")
endif()
# Exported as NxAccountSdk::TestKitLibrary; the package's NxAccountSdk::TestKit
# links it so that a program keeps it whatever its linker's --as-needed.
set_target_properties(qvscore_base PROPERTIES EXPORT_NAME TestKitLibrary)
# Its headers need C++17 (std::optional), and so do the programs that include them.
target_compile_features(qvscore_base PUBLIC cxx_std_17)

# --- the library ---
install(TARGETS NxAccountSdk EXPORT NxAccountSdkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
)
install(FILES ${PROJECT_SOURCE_DIR}/include/NxAccountSdk.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
if(EXISTS ${PROJECT_SOURCE_DIR}/include/NxAccountSdk.hpp)
  install(FILES ${PROJECT_SOURCE_DIR}/include/NxAccountSdk.hpp
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
endif()
install(EXPORT NxAccountSdkTargets NAMESPACE NxAccountSdk::
  DESTINATION ${NX_PACKAGE_DIR} COMPONENT Development)

# --- the test kit, only when asked for ---
install(TARGETS qvscore_base EXPORT NxAccountSdkTestKitTargets
  RUNTIME DESTINATION ${NX_KIT_BINDIR} COMPONENT TestKit EXCLUDE_FROM_ALL
  LIBRARY DESTINATION ${NX_KIT_LIBDIR} COMPONENT TestKit EXCLUDE_FROM_ALL
  ARCHIVE DESTINATION ${NX_KIT_LIBDIR} COMPONENT TestKit EXCLUDE_FROM_ALL
  INCLUDES DESTINATION ${NX_KIT_INCLUDE_DIR}
)
# The whole folder, so that every header of the kit is installed. The
# library's declaration of the base library (src/base_link/qvscore_base.h) is
# not: only the library and the kit are built with it, and on an
# application's include path it would stand in for the vendor's header.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/testkit/include/
  DESTINATION ${NX_KIT_INCLUDE_DIR} COMPONENT TestKit EXCLUDE_FROM_ALL
  FILES_MATCHING PATTERN "*.h")
if(EXISTS ${PROJECT_SOURCE_DIR}/testkit/scenarios)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/testkit/scenarios/
    DESTINATION ${NX_KIT_SCENARIOS_DIR} COMPONENT TestKit EXCLUDE_FROM_ALL)
endif()
install(EXPORT NxAccountSdkTestKitTargets NAMESPACE NxAccountSdk::
  DESTINATION ${NX_PACKAGE_DIR} COMPONENT TestKit EXCLUDE_FROM_ALL)

# --- the CMake package ---
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NxAccountSdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/NxAccountSdkConfig.cmake
  INSTALL_DESTINATION ${NX_PACKAGE_DIR}
  PATH_VARS NX_KIT_SCENARIOS_DIR
)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/NxAccountSdkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/NxAccountSdkConfig.cmake
  ${PROJECT_BINARY_DIR}/package/NxAccountSdkConfigVersion.cmake
  DESTINATION ${NX_PACKAGE_DIR} COMPONENT Development)

# --- pkg-config ---
# The files locate the prefix from their own folder, so that an installed
# tree can be moved (and `cmake --install --prefix` gives the right paths).
file(RELATIVE_PATH NX_PC_PREFIX_FROM_PCDIR /nx/${NX_PKGCONFIG_DIR} /nx)
string(REGEX REPLACE "/$" "" NX_PC_PREFIX_FROM_PCDIR ${NX_PC_PREFIX_FROM_PCDIR})
function(nx_pc_path out dir)
  if(IS_ABSOLUTE ${dir})
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
nx_pc_path(NX_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
nx_pc_path(NX_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
nx_pc_path(NX_PC_KIT_INCLUDEDIR ${NX_KIT_INCLUDE_DIR})
nx_pc_path(NX_PC_KIT_LIBDIR ${NX_KIT_LIBDIR})
# A test program keeps the kit even when it calls none of its functions and
# its linker drops unused libraries (--as-needed, Debian's default): the
# library looks for its base library in its own folder, not the kit's.
if(WIN32)
  set(NX_PC_KIT_LIBS "-lqvscore_base")
else()
  set(NX_PC_KIT_LIBS "-Wl,--push-state,--no-as-needed -lqvscore_base -Wl,--pop-state")
endif()
foreach(_nx_pc nxaccountsdk nxaccountsdk-testkit)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_nx_pc}.pc.in ${PROJECT_BINARY_DIR}/package/${_nx_pc}.pc @ONLY)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/package/nxaccountsdk.pc
  DESTINATION ${NX_PKGCONFIG_DIR} COMPONENT Development)
install(FILES ${PROJECT_BINARY_DIR}/package/nxaccountsdk-testkit.pc
  DESTINATION ${NX_PKGCONFIG_DIR} COMPONENT TestKit EXCLUDE_FROM_ALL)
