add_executable(bench_sync ${CMAKE_CURRENT_LIST_DIR}/sync/sync_bench.cpp)
target_link_libraries(bench_sync PRIVATE costrel_sync costrel_bench_common benchmark::benchmark Qt6::Widgets)
# A full sync receiving the whole large database: peak memory and the longest gap between paints.
add_executable(bench_sync_receive ${CMAKE_CURRENT_LIST_DIR}/sync/sync_receive_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_sync_receive PRIVATE costrel_sync costrel_setup costrel_mail costrel_bench_common Qt6::Widgets)
target_compile_definitions(bench_sync_receive PRIVATE COSTREL_BENCH_SOURCE="${CMAKE_CURRENT_LIST_DIR}")
