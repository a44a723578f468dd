# nlohmann/json is header-only. A cross build must not put the host's
# /usr/include on its include path, so it gets a folder holding only the
# json headers.
if(CMAKE_CROSSCOMPILING)
  set(_nx_json_dir ${PROJECT_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${_nx_json_dir})
  if(NOT EXISTS ${_nx_json_dir}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${_nx_json_dir}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json INTERFACE)
  target_include_directories(nlohmann_json SYSTEM INTERFACE ${_nx_json_dir})
  add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
else()
  find_package(nlohmann_json 3.9 REQUIRED)
endif()
