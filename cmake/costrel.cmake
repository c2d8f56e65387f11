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

# The libraries are static, as the program ships. A build that only tests may link them as shared
# libraries instead: then each test program no longer carries its own copy of all it uses, which for the
# sanitizer build came to some 200 MB a program and 20 GB in all.
option(COSTREL_SHARED_LIBRARIES "Link the program's libraries as shared libraries (for test builds)" OFF)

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
  if(COSTREL_SHARED_LIBRARIES)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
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
  if(COSTREL_SHARED_LIBRARIES)
    # Static, a library's private links reach its users' links; shared, they are passed on by hand, so
    # that a test that calls into them links as it does in the static build.
    foreach(private ${ARG_PRIVATE})
      target_link_libraries(${name} INTERFACE $<LINK_ONLY:${private}>)
    endforeach()
  endif()
  costrel_combined_units(${name})
  set_property(GLOBAL APPEND PROPERTY COSTREL_LAYERS ${name})
endfunction()

# costrel_check_layers(): stops the configure where a library reaches a library defined after it. The
# libraries are defined from the lowest layer up, so that order is the layer order; since a library
# sees only the headers of what it links, an include that runs up the layers fails as well.
#
# A library's links are walked through every target between it and the next library: an INTERFACE
# helper, an alias, an imported target or any other target that links on would otherwise carry a higher
# layer's headers and code down unseen. The message names the whole path of each upward reach.
function(costrel_check_layers)
  get_property(layers GLOBAL PROPERTY COSTREL_LAYERS)
  set(errors "")
  foreach(library ${layers})
    _costrel_upward_paths(${library} "${layers}" paths)
    foreach(path ${paths})
      string(APPEND errors "\n  ${path}")
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "The libraries' layer order is broken (each path runs from a library to one "
      "that is not below it):${errors}")
  endif()
endfunction()

# costrel_check_layers_at_end(): runs costrel_check_layers once, when the configure of the top folder
# ends: after src/, tests/ and bench/ have all added their links, so that a link made in any of them to
# a library (target_link_libraries(costrel_lha PRIVATE costrel_qbsdk) in tests/) is seen. Called from
# the top folder's CMakeLists.txt; a second call schedules nothing more.
function(costrel_check_layers_at_end)
  get_property(scheduled GLOBAL PROPERTY COSTREL_LAYER_CHECK_SCHEDULED)
  if(scheduled)
    return()
  endif()
  set_property(GLOBAL PROPERTY COSTREL_LAYER_CHECK_SCHEDULED TRUE)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL costrel_check_layers)
endfunction()

# _costrel_upward_paths(LIBRARY LAYERS OUT): the paths (as "a -> b -> c") by which LIBRARY reaches a
# library of LAYERS not below it, itself included. The walk goes breadth first, so each path is a
# shortest one; it goes on through every target that is not one of LAYERS and stops at those that
# are, since a lower library's own walk covers what lies beyond it.
function(_costrel_upward_paths library layers out)
  list(FIND layers ${library} rank)
  set(walk ${library})
  set(trails ${library})
  set(reached "")
  set(paths "")
  set(index 0)
  list(LENGTH walk count)
  while(index LESS count)
    list(GET walk ${index} target)
    list(GET trails ${index} trail)
    _costrel_linked_targets(${target} links)
    foreach(link ${links})
      _costrel_real_target(${link} real)
      list(FIND layers ${real} link_rank)
      if(link_rank GREATER_EQUAL rank)
        if(NOT real IN_LIST reached)
          list(APPEND reached ${real})
          list(APPEND paths "${trail} -> ${link}")
        endif()
      elseif(link_rank EQUAL -1 AND NOT real IN_LIST walk)
        list(APPEND walk ${real})
        list(APPEND trails "${trail} -> ${link}")
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
    list(LENGTH walk count)
  endwhile()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# _costrel_linked_targets(TARGET OUT): the targets TARGET links, for its own build or for its users,
# under any condition: every name inside a generator expression ($<LINK_ONLY:...>,
# $<BUILD_INTERFACE:...>, $<$<CONFIG:...>:...>) that names a target counts.
function(_costrel_linked_targets target out)
  set(names "")
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INTERFACE_LINK_LIBRARIES_DIRECT)
    get_target_property(items ${target} ${property})
    if(items)
      list(APPEND names ${items})
    endif()
  endforeach()
  # A generator expression's brackets and separators become list breaks; what follows a piece's first
  # single colon is the value it would give ("::" is part of a name such as Qt6::Core).
  string(REPLACE "$<" ";" names "${names}")
  string(REPLACE ">" ";" names "${names}")
  string(REPLACE "," ";" names "${names}")
  set(targets "")
  foreach(name ${names})
    # Links added from another folder are wrapped in "::@(folder)" ... "::@" markers.
    if(name MATCHES "^::@")
      continue()
    endif()
    set(candidate "${name}")
    if(name MATCHES "(^|[^:]):([^:].*)$")
      set(candidate "${CMAKE_MATCH_2}")
    endif()
    if(TARGET "${candidate}" AND NOT candidate IN_LIST targets)
      list(APPEND targets "${candidate}")
    endif()
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# _costrel_real_target(NAME OUT): the target an alias stands for, or NAME itself.
function(_costrel_real_target name out)
  get_target_property(aliased ${name} ALIASED_TARGET)
  if(aliased)
    set(${out} ${aliased} PARENT_SCOPE)
  else()
    set(${out} ${name} PARENT_SCOPE)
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
  # The sanitizers' checks make a test program run several times slower.
  if(COSTREL_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
  endif()
  set(environment QT_QPA_PLATFORM=offscreen COSTREL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    COSTREL_TEST_BINARY_DIR=${PROJECT_BINARY_DIR})
  if(COSTREL_SANITIZE)
    costrel_sanitizer_environment(sanitizer_environment)
    list(APPEND environment ${sanitizer_environment})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
endfunction()

# costrel_sanitizer_environment(OUT): the sanitizers' options for a test of the sanitizer build. The
# first report fails the test (the program goes on to its end only for leaks, which are found there),
# and reports from Qt's and the system's own code are suppressed by name in the files named here.
function(costrel_sanitizer_environment out)
  set(folder ${PROJECT_SOURCE_DIR}/tests/support/sanitizers)
  set(${out}
    "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_string_checks=1:suppressions=${folder}/asan.supp"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=${folder}/ubsan.supp"
    "LSAN_OPTIONS=print_suppressions=0:suppressions=${folder}/lsan.supp"
    PARENT_SCOPE)
endfunction()

# costrel_test_code(TARGET): the tests' own code is compiled without optimisation (still with debug
# information): optimising it took a third of its compile time and the tests spend their time in the
# libraries, which keep the program's optimisation. A test program's sources share combined units.
function(costrel_test_code name)
  target_compile_options(${name} PRIVATE -O0)
  costrel_combined_units(${name})
endfunction()
