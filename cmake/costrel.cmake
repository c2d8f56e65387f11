# The widget libraries' units spent most of their time parsing the same Qt headers. Measured: a
# precompiled header saves a quarter of such a library's compile time, but costs more than it saves in
# the libraries on Qt Core alone and in the test programs, whose own code outweighs their headers.
option(COSTREL_PRECOMPILED_HEADERS "Parse the common headers once per widget library" ON)

# costrel_library(NAME SOURCES ... LIBS ...): one static library per source folder.
function(costrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(COSTREL_PRECOMPILED_HEADERS AND "Qt6::Widgets" IN_LIST ARG_LIBS)
    target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled.h)
  endif()
endfunction()

# costrel_test(NAME SOURCES ... LIBS ...): one GoogleTest executable, registered with CTest.
# GUI tests run under Qt's offscreen platform and every test gets its own COSTREL_HOME.
function(costrel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE costrel_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;COSTREL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};COSTREL_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
