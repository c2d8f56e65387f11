add_executable(bench_restore ${CMAKE_CURRENT_LIST_DIR}/restore/restore_bench.cpp)
target_link_libraries(bench_restore PRIVATE costrel_exchange costrel_bench_common benchmark::benchmark Qt6::Widgets)
