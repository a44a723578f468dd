# Boost.Beast (header-only: Debian's libboost-dev; for MSVC, vcpkg's
# boost-beast): the project's one HTTP library, the kit's HTTP client and
# nxaccount-emulator's HTTP server. A cross build takes the host's Boost
# headers alone.
include(${CMAKE_CURRENT_LIST_DIR}/host_headers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/missing_package.cmake)
add_library(nx_beast INTERFACE)
if(CMAKE_CROSSCOMPILING)
  nx_host_headers(nx_beast boost)
else()
  find_package(Boost 1.70 QUIET)
  nx_require_package(Boost_FOUND libboost-dev "Boost.Beast is the test kit's HTTP client and nxaccount-emulator's HTTP server")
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
