add_executable(bench_restore ${CMAKE_CURRENT_LIST_DIR}/restore/restore_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_restore PRIVATE costrel_core costrel_exchange costrel_bench_common benchmark::benchmark
  Qt6::Widgets)
