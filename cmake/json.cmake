# nlohmann/json is header-only; a cross build takes the host's headers alone.
include(${CMAKE_CURRENT_LIST_DIR}/host_headers.cmake)
if(CMAKE_CROSSCOMPILING)
  add_library(nlohmann_json INTERFACE)
  nx_host_headers(nlohmann_json nlohmann)
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
else()
  find_package(nlohmann_json 3.9 REQUIRED)
endif()
