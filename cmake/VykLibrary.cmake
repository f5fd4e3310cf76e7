# vyk_add_library(<target> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Builds every .cpp of the calling folder (sub-folders included, tests/ and
# fuzz/ excluded) into one static library, and every .cpp under its tests/
# into one GoogleTest executable registered with CTest. Each tests/fuzz/<t>.cpp
# is a libFuzzer target (LLVMFuzzerTestOneInput): the dev build links it with
# a replay driver and registers the replay of tests/fuzz/<t>/ with CTest; the
# fuzz preset (VYK_FUZZ) links it with libFuzzer instead.
# Include paths start at the repository root: #include "core/vyk_time.h".

add_library(vyk_pch_std INTERFACE)
set(VYK_PCH_HEADERS
  <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <optional> <stdexcept> <string> <string_view> <unordered_map>
  <utility> <vector>)

function(vyk_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _src EXCLUDE REGEX "/(tests|fuzz)/")
  # A sub-folder with a CMakeLists.txt of its own is another library.
  file(GLOB_RECURSE _nested LIST_DIRECTORIES false ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_cm IN LISTS _nested)
    get_filename_component(_dir ${_cm} DIRECTORY)
    list(FILTER _src EXCLUDE REGEX "^${_dir}/")
  endforeach()
  add_library(${name} STATIC ${_src})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  target_precompile_headers(${name} PRIVATE ${VYK_PCH_HEADERS})

  file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  list(FILTER _tests EXCLUDE REGEX "/tests/fuzz/")
  if(_tests AND BUILD_TESTING)
    add_executable(${name}_tests ${_tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gmock GTest::gtest_main)
    # Test programs compile at -O0: optimising the large functions the test
    # macros expand to costs more build time than it saves at run time.
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${name}_tests PRIVATE -O0)
    endif()
    target_precompile_headers(${name}_tests PRIVATE ${VYK_PCH_HEADERS} <gtest/gtest.h>)
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "VYK_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  endif()
  vyk_add_fuzz_targets(${name} ${ARG_TEST_DEPS})
endfunction()

# fuzz_<target> for every tests/fuzz/<target>.cpp of the calling folder.
function(vyk_add_fuzz_targets lib)
  file(GLOB _fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*.cpp)
  foreach(_src IN LISTS _fuzz)
    get_filename_component(_t ${_src} NAME_WE)
    if(VYK_FUZZ)
      add_executable(fuzz_${_t} ${_src})
      target_link_libraries(fuzz_${_t} PRIVATE ${lib} ${ARGN})
      target_link_options(fuzz_${_t} PRIVATE -fsanitize=fuzzer)
      set_target_properties(fuzz_${_t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    elseif(BUILD_TESTING)
      add_executable(fuzz_${_t} ${_src} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      target_link_libraries(fuzz_${_t} PRIVATE ${lib} ${ARGN})
      add_test(NAME fuzz_${_t} COMMAND fuzz_${_t} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${_t})
    endif()
  endforeach()
endfunction()
