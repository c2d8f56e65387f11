# The layer check refuses every path from a library to a higher layer, whatever targets it runs
# through. Each case configures the fixture (libraries os < lha < quickbooks < core) with a patch of
# links and expects the configure to stop naming the path, or to go through where no path runs up.
# Run in script mode with SOURCE_DIR (the repository), WORK_DIR (a folder of the test's own) and
# GENERATOR.
set(failures "")

# layer_case(NAME PATCH [PATH ...]): with no PATH the configure must go through; otherwise it must stop
# with the layer check's message, once, naming every PATH. The patch is read in the fixture's own folder.
function(layer_case name patch)
  _layer_case(${name} COSTREL_LAYER_PATCH "${patch}" ${ARGN})
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# tests_layer_case(NAME PATCH [PATH ...]): the same with the patch read in the fixture's tests/ folder.
function(tests_layer_case name patch)
  _layer_case(${name} COSTREL_TESTS_PATCH "${patch}" ${ARGN})
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

function(_layer_case name where patch)
  set(build ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${build})
  file(MAKE_DIRECTORY ${build})
  file(WRITE ${build}/patch.cmake "${patch}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/layers/fixture -B ${build}/tree -G ${GENERATOR}
            -DCOSTREL_CMAKE_DIR=${SOURCE_DIR}/cmake -D${where}=${build}/patch.cmake
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # CMake indents and may break a message's lines; the paths are looked for in the joined text.
  string(REGEX REPLACE "[ \n]+" " " joined "${output} ")
  string(REGEX MATCHALL "The libraries' layer order is broken" told "${joined}")
  list(LENGTH told times)
  set(failure "")
  if(NOT ARGN)
    if(NOT result EQUAL 0)
      set(failure "${name}: the configure failed where no path runs up:\n${output}")
    endif()
  elseif(result EQUAL 0)
    set(failure "${name}: the configure went through; expected it to stop on ${ARGN}")
  elseif(times EQUAL 0)
    set(failure "${name}: the configure failed, but not in the layer check:\n${output}")
  elseif(NOT times EQUAL 1)
    set(failure "${name}: the layer check ran ${times} times:\n${output}")
  else()
    foreach(path ${ARGN})
      string(FIND "${joined}" " ${path} " at)
      if(at EQUAL -1)
        string(APPEND failure "${name}: expected the layer check to name ${path}, got:\n${output}")
      endif()
    endforeach()
  endif()
  if(failure)
    set(failures "${failures}\n${failure}" PARENT_SCOPE)
  endif()
endfunction()

layer_case(links_only_downward [=[
target_link_libraries(lha PUBLIC os)
target_link_libraries(quickbooks PRIVATE lha os)
target_link_libraries(core PUBLIC quickbooks)
]=] "")

layer_case(direct_link_up [=[
target_link_libraries(lha PRIVATE quickbooks)
]=] "lha -> quickbooks")

layer_case(link_to_itself_through_a_helper [=[
add_library(helper_loop INTERFACE)
target_link_libraries(helper_loop INTERFACE lha)
target_link_libraries(lha PUBLIC helper_loop)
]=] "lha -> helper_loop -> lha")

layer_case(interface_helper [=[
add_library(helper_iface INTERFACE)
target_link_libraries(helper_iface INTERFACE quickbooks)
target_link_libraries(lha PRIVATE helper_iface)
]=] "lha -> helper_iface -> quickbooks")

layer_case(helper_linked_only_by_the_interface [=[
add_library(helper_iface INTERFACE)
target_link_libraries(helper_iface INTERFACE core)
target_link_libraries(os INTERFACE helper_iface)
]=] "os -> helper_iface -> core")

layer_case(helper_with_link_only_expression [=[
add_library(helper_iface INTERFACE)
target_link_libraries(helper_iface INTERFACE $<LINK_ONLY:quickbooks>)
target_link_libraries(lha PRIVATE helper_iface)
]=] "lha -> helper_iface -> quickbooks")

layer_case(helper_behind_a_condition [=[
add_library(helper_iface INTERFACE)
set_property(TARGET helper_iface PROPERTY INTERFACE_LINK_LIBRARIES
  "$<$<CONFIG:Debug>:os>;$<BUILD_INTERFACE:os;core>")
target_link_libraries(lha PRIVATE $<BUILD_INTERFACE:helper_iface>)
]=] "lha -> helper_iface -> core")

layer_case(chain_of_helpers_and_an_alias [=[
add_library(helper_a INTERFACE)
add_library(helper_b INTERFACE)
add_library(costrel::helper_b ALIAS helper_b)
add_library(costrel::quickbooks ALIAS quickbooks)
target_link_libraries(helper_b INTERFACE os costrel::quickbooks)
target_link_libraries(helper_a INTERFACE costrel::helper_b)
target_link_libraries(lha PUBLIC helper_a)
]=] "lha -> helper_a -> costrel::helper_b -> costrel::quickbooks")

layer_case(static_helper_linking_privately [=[
file(WRITE ${CMAKE_BINARY_DIR}/helper.cpp "int helperUnit() { return 0; }\n")
add_library(helper_static STATIC ${CMAKE_BINARY_DIR}/helper.cpp)
target_link_libraries(helper_static PRIVATE quickbooks)
target_link_libraries(os PRIVATE helper_static)
]=] "os -> helper_static -> quickbooks")

layer_case(imported_target [=[
add_library(Vendor::Sdk INTERFACE IMPORTED)
set_property(TARGET Vendor::Sdk PROPERTY INTERFACE_LINK_LIBRARIES core)
target_link_libraries(quickbooks PRIVATE Vendor::Sdk)
]=] "quickbooks -> Vendor::Sdk -> core")

layer_case(helpers_linking_each_other_in_a_circle [=[
add_library(helper_a INTERFACE)
add_library(helper_b INTERFACE)
target_link_libraries(helper_a INTERFACE helper_b os)
target_link_libraries(helper_b INTERFACE helper_a)
target_link_libraries(quickbooks PUBLIC helper_a)
]=] "")

layer_case(every_upward_path_is_named [=[
add_library(helper_iface INTERFACE)
target_link_libraries(helper_iface INTERFACE core)
target_link_libraries(lha PRIVATE helper_iface quickbooks)
target_link_libraries(os PRIVATE helper_iface)
]=] "lha -> quickbooks" "lha -> helper_iface -> core" "os -> helper_iface -> core")

# Links made where the test programs are made, after every library: the check runs at the end of the
# whole configure, so it sees them too.
tests_layer_case(link_made_in_tests [=[
target_link_libraries(lha PRIVATE quickbooks)
]=] "lha -> quickbooks")

tests_layer_case(helper_made_in_tests [=[
add_library(test_helper INTERFACE)
target_link_libraries(test_helper INTERFACE core)
target_link_libraries(os INTERFACE test_helper)
]=] "os -> test_helper -> core")

tests_layer_case(test_program_links_every_layer [=[
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test.cpp "int main() { return 0; }\n")
add_executable(some_test ${CMAKE_CURRENT_BINARY_DIR}/test.cpp)
target_link_libraries(some_test PRIVATE os lha quickbooks core)
]=] "")

if(failures)
  message(FATAL_ERROR "The layer check did not hold:${failures}")
endif()
# The trees of a failed run stay for a look; a passed one leaves nothing.
file(REMOVE_RECURSE ${WORK_DIR})
