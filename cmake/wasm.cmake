# The wasm preset's build: the core the phone page runs, and calc/'s tests.

# nlohmann-json is header-only: Debian's header, with its own folder alone on
# the include path (the rest of /usr/include is the host's C library).
find_path(VELTRANE_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(nlohmann_dir ${PROJECT_BINARY_DIR}/nlohmann-json)
file(MAKE_DIRECTORY ${nlohmann_dir})
file(CREATE_LINK ${VELTRANE_NLOHMANN_DIR}/nlohmann ${nlohmann_dir}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${nlohmann_dir})

add_subdirectory(engine)
add_subdirectory(garage)
# calc/'s tests, with Google Test built from Debian's sources.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
enable_testing()
add_subdirectory(tests/calc)
add_subdirectory(report)
# The calculator's hot calls by the clock, as bench/ builds them natively.
add_executable(bench_core bench/bench_core.cpp)
target_link_libraries(bench_core PRIVATE veltrane_calc)
target_link_options(bench_core PRIVATE -sSINGLE_FILE=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node)
set_target_properties(bench_core PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
add_subdirectory(web/core)

# The page downloads the module: everything is built for size but the
# software extended arithmetic, which every step of the calculator runs
# through (built for size as well, a recalculation takes 2.5 times as long).
foreach(target veltrane_garage_share veltrane_engine veltrane_report veltrane_core_api)
    target_compile_options(${target} PRIVATE -Oz)
endforeach()
get_target_property(calc_sources veltrane_calc SOURCES)
list(FILTER calc_sources INCLUDE REGEX "\\.cpp$")
list(REMOVE_ITEM calc_sources softext.cpp)
list(TRANSFORM calc_sources PREPEND ${PROJECT_SOURCE_DIR}/calc/)
set_property(SOURCE ${calc_sources} DIRECTORY ${PROJECT_SOURCE_DIR}/calc APPEND PROPERTY COMPILE_OPTIONS -Oz)
