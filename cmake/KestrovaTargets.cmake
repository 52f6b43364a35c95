# Precompiled headers: the standard, JSON and GoogleTest headers nearly every source includes are
# parsed once into a header that every library and test reuses, instead of once per source. Only
# system headers go in, so a change to the project's own headers rebuilds no more than before.
# Clang accepts a precompiled header whatever include paths and extra definitions a target adds;
# the compile options (sanitizers, standard, warnings) are the same everywhere.
option(KESTROVA_PCH "Precompile the heaviest system headers once for every target" ON)
# The tests' own sources (assertions, fixtures, tables) gain nothing from the optimizer but take
# longest to compile; the code they test keeps the build type's optimization.
option(KESTROVA_OPTIMIZE_TEST_CODE "Compile the test programs' own sources with the build type's flags" OFF)
set(KESTROVA_TEST_CODE_OPTIONS "")
if(NOT KESTROVA_OPTIMIZE_TEST_CODE)
  set(KESTROVA_TEST_CODE_OPTIONS -O0)
endif()
set(KESTROVA_PCH_HEADERS
  <algorithm> <any> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
if(KESTROVA_PCH)
  set(pch_source ${CMAKE_BINARY_DIR}/kestrova_pch.cpp)
  file(CONFIGURE OUTPUT ${pch_source} CONTENT "// Holds the precompiled headers only.\n")
  add_library(kestrova_pch_library OBJECT ${pch_source})
  target_link_libraries(kestrova_pch_library PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(kestrova_pch_library PRIVATE ${KESTROVA_PCH_HEADERS})
  set(pch_targets kestrova_pch_library)
  if(KESTROVA_TESTS)
    add_library(kestrova_pch_test OBJECT ${pch_source})
    target_link_libraries(kestrova_pch_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
    target_compile_options(kestrova_pch_test PRIVATE ${KESTROVA_TEST_CODE_OPTIONS})
    target_precompile_headers(kestrova_pch_test PRIVATE ${KESTROVA_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
    list(APPEND pch_targets kestrova_pch_test)
  endif()
  # Without the time stamp a header restored from the compiler cache is as good as a fresh one.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    foreach(target ${pch_targets})
      target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
    endforeach()
  endif()
endif()

# kestrova_library(NAME SOURCES ... [DEPS ...]): the library of one folder under src/ (static, or
# shared with KESTROVA_SHARED_LIBS).
function(kestrova_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} ${KESTROVA_LIBRARY_TYPE} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(KESTROVA_PCH)
    target_precompile_headers(${name} REUSE_FROM kestrova_pch_library)
  endif()
endfunction()

# kestrova_test(NAME LABEL label SOURCES ... [DEPS ...]): one GoogleTest program, one CTest entry.
function(kestrova_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${KESTROVA_TEST_CODE_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    KESTROVA_RESOURCES_DIR="${KESTROVA_RESOURCES_DIR}"
    KESTROVA_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  if(KESTROVA_PCH)
    target_precompile_headers(${name} REUSE_FROM kestrova_pch_test)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 900
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp")
endfunction()

# Adds every listed subfolder that exists, so a layer can grow folder by folder.
function(kestrova_add_existing)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
