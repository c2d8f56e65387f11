add_executable(bench_catalog ${CMAKE_CURRENT_LIST_DIR}/catalog/catalog_bench.cpp)
target_link_libraries(bench_catalog PRIVATE costrel_catalog costrel_bench_common benchmark::benchmark)
