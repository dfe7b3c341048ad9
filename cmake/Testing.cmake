find_package(GTest REQUIRED)
include(GoogleTest)

# radiodesk_add_gtest(<name> LABEL <area> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program into the binary folder and registers its cases
# with CTest under the area's label.
function(radiodesk_add_gtest name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${RADIODESK_BIN_DIR}
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${T_ENV}"
    DISCOVERY_TIMEOUT 60)
  add_dependencies(${name} radiodesk_data)
endfunction()
