# The switch to the Parts tab on the large catalog, going to the part an estimate line names.
add_executable(bench_tab_switch ${CMAKE_CURRENT_LIST_DIR}/tab_switch/tab_switch_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_tab_switch PRIVATE costrel_core costrel_bench_common benchmark::benchmark
  Qt6::Widgets)
