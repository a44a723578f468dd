# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model).
# The runtime (libgcc, libstdc++, winpthread) is linked statically, so that the
# DLLs import nothing but system DLLs and qvscore_base.dll. Test programs run
# under Wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_nx_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_nx_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_nx_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_nx_triple}-windres)

# Libraries, headers and packages are looked for below the roots only, never
# among the host's. The prefixes on CMAKE_PREFIX_PATH (the variable or the
# environment's) are roots too, so that find_package finds a Windows package
# installed there, such as NxAccountSdk.
set(CMAKE_FIND_ROOT_PATH /usr/${_nx_triple} ${CMAKE_PREFIX_PATH})
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" _nx_env_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${_nx_env_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# The Wine prefix lives in the build folder. Inside try_compile projects
# CMAKE_BINARY_DIR is a scratch folder, but nothing is run there.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
