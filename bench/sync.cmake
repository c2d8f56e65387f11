add_executable(bench_sync ${CMAKE_CURRENT_LIST_DIR}/sync/sync_bench.cpp)
target_link_libraries(bench_sync PRIVATE costrel_sync costrel_bench_common benchmark::benchmark Qt6::Widgets)
