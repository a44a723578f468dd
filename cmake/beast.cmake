# Boost.Beast (header-only: Debian's libboost-dev; for MSVC, vcpkg's
# boost-beast): the kit's HTTP client for nxaccount-emulator. A cross build
# must not put the host's /usr/include on its include path, so it gets a
# folder holding only the Boost headers.
add_library(nx_beast INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_nx_boost_dir ${PROJECT_BINARY_DIR}/boost-include)
  file(MAKE_DIRECTORY ${_nx_boost_dir})
  if(NOT EXISTS ${_nx_boost_dir}/boost)
    file(CREATE_LINK /usr/include/boost ${_nx_boost_dir}/boost SYMBOLIC)
  endif()
  target_include_directories(nx_beast SYSTEM INTERFACE ${_nx_boost_dir})
else()
  find_package(Boost 1.70 REQUIRED)
  target_link_libraries(nx_beast INTERFACE Boost::headers)
endif()
target_compile_definitions(nx_beast INTERFACE BOOST_ASIO_NO_DEPRECATED)
if(WIN32)
  target_compile_definitions(nx_beast INTERFACE _WIN32_WINNT=0x0601)
  target_link_libraries(nx_beast INTERFACE ws2_32 mswsock)
endif()
# GCC warns that ThreadSanitizer does not see Asio's fences; each io_context
# of the kit is run by one thread only, so they order nothing between threads.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
  target_compile_options(nx_beast INTERFACE -Wno-tsan)
endif()
