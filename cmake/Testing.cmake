find_package(GTest REQUIRED)
include(GoogleTest)

# radiodesk_add_gtest(<name> LABEL <area> SOURCES <files...> LIBS <targets...>
#                     [TIMEOUT <s>] [ENV <VAR=value>])
# Builds one GoogleTest program into the binary folder and registers its cases
# with CTest under the area's label. Programs named *_tsan_tests are also built
# and run under ThreadSanitizer by scripts/test.
function(radiodesk_add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test code itself needs no optimisation: at -O0 with line tables only, and
  # with the test framework precompiled, the tests build in about half the time.
  # The code under test keeps the build's own settings.
  target_compile_options(${name} PRIVATE -O0 -g1)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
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
