# The wasm preset's build: the core the phone page runs, and calc/'s tests.

# nlohmann-json is header-only: Debian's header, with its own folder alone on
# the include path (the rest of /usr/include is the host's C library).
find_path(VELTRANE_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(nlohmann_dir ${PROJECT_BINARY_DIR}/nlohmann-json)
file(MAKE_DIRECTORY ${nlohmann_dir})
file(CREATE_LINK ${VELTRANE_NLOHMANN_DIR}/nlohmann ${nlohmann_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${nlohmann_dir})

add_subdirectory(garage)
add_subdirectory(report)
add_subdirectory(web/core)
