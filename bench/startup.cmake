# Whole-process start-up on the empty and the large database (runs itself as the child it measures).
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup/startup_bench.cpp)
target_link_libraries(bench_startup PRIVATE costrel_core costrel_bench_common benchmark::benchmark Qt6::Widgets)
