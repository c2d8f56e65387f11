# Most of a unit's compile time is parsing the Qt and standard headers, so each library is compiled in
# a few combined units rather than one per source file.
option(COSTREL_UNITY_BUILD "Compile each library's sources in a few combined units" ON)

# No precompiled headers: with the sources in combined units a library parses its headers a few times
# only, and loading a 200 MB header image into every unit cost more (in system time) than it saved.

# Debug information goes to a .dwo file beside each object; the links then read and write only a small
# skeleton, where they used to copy the whole debug information into every test program.
option(COSTREL_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" ON)
if(COSTREL_SPLIT_DWARF AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-gsplit-dwarf>)
endif()

# costrel_library(NAME SOURCES ... [HEADERS ...] LIBS ... [PRIVATE ...]): one static library per source
# folder. LIBS are the libraries its headers include (its users need them too), PRIVATE those only its
# sources include.
#
# A library sees the headers of the libraries it links and its own, nothing else of src/: each exports
# an include folder of its own in which only its folder appears (a link to it, under the same path as
# in src/, so includes read "platform/dbf/table.h" as before). A piece that includes a layer it does not
# link therefore fails to build. For a folder that holds two libraries, HEADERS names each one's
# headers and FOLDER (the path under src/) the folder of one defined elsewhere.
function(costrel_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;HEADERS;LIBS;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  else()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(ARG_HEADERS)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${ARG_HEADERS})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE})
  costrel_combined_units(${name})
  set_property(GLOBAL APPEND PROPERTY COSTREL_LAYERS ${name})
endfunction()

# costrel_check_layers(): stops the configure where a library links one defined after it. The
# libraries are defined from the lowest layer up, so that order is the layer order; since a library
# sees only the headers of what it links, an include that runs up the layers fails as well.
function(costrel_check_layers)
  get_property(layers GLOBAL PROPERTY COSTREL_LAYERS)
  set(errors "")
  foreach(library ${layers})
    list(FIND layers ${library} rank)
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link ${links})
      list(FIND layers "${link}" link_rank)
      if(link_rank GREATER_EQUAL rank)
        string(APPEND errors "\n  ${library} links ${link}, which is not below it")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "The libraries' layer order is broken:${errors}")
  endif()
endfunction()

# costrel_combined_units(TARGET): a target of several sources compiles them in combined units.
function(costrel_combined_units name)
  get_target_property(sources ${name} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(COSTREL_UNITY_BUILD AND count GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# costrel_test(NAME SOURCES ... LIBS ...): one GoogleTest executable, registered with CTest.
# GUI tests run under Qt's offscreen platform and every test gets its own COSTREL_HOME.
function(costrel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE costrel_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
  costrel_test_code(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;COSTREL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};COSTREL_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# costrel_test_code(TARGET): the tests' own code is compiled without optimisation (still with debug
# information): optimising it took a third of its compile time and the tests spend their time in the
# libraries, which keep the program's optimisation. A test program's sources share combined units.
function(costrel_test_code name)
  target_compile_options(${name} PRIVATE -O0)
  costrel_combined_units(${name})
endfunction()
