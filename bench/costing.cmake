# Costing a large estimate line by line, and its quick total.
add_executable(bench_costing costing/line_cost_bench.cpp)
target_link_libraries(bench_costing PRIVATE costrel_costing benchmark::benchmark_main)
