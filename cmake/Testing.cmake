find_package(GTest REQUIRED)
include(GoogleTest)

# Test code itself needs no optimisation: at -O0 with line tables only, and with
# the test framework precompiled, the tests build in about half the time. The
# code under test keeps the build's own settings. Every test program takes the
# same flags (-fPIC as the Qt programs need) so that all of them share one
# precompiled header, built once per build folder.
set(RADIODESK_TEST_OPTIONS -O0 -g1 -fPIC)
set(pch_anchor ${CMAKE_CURRENT_BINARY_DIR}/gtest_pch_anchor.cpp)
if(NOT EXISTS ${pch_anchor})
  file(WRITE ${pch_anchor} "// Carries the test programs' shared precompiled header.\n")
endif()
add_library(radiodesk_gtest_pch OBJECT ${pch_anchor})
target_link_libraries(radiodesk_gtest_pch PRIVATE GTest::gtest GTest::gmock)
target_compile_options(radiodesk_gtest_pch PRIVATE ${RADIODESK_TEST_OPTIONS})
target_precompile_headers(radiodesk_gtest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

# radiodesk_add_gtest(<name> LABEL <area> SOURCES <files...> LIBS <targets...>
#                     [TIMEOUT <s>] [ENV <VAR=value>])
# Builds one GoogleTest program into the binary folder and registers its cases
# with CTest under the area's label. Programs named *_tsan_tests are also built
# and run under ThreadSanitizer by scripts/test.
function(radiodesk_add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE ${RADIODESK_TEST_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM radiodesk_gtest_pch)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # gtest_discover_tests cannot pass list values through: one label, and one
  # environment entry at most.
  set(properties LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    list(APPEND properties ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${RADIODESK_BIN_DIR}
    PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
  add_dependencies(${name} radiodesk_data)
endfunction()
