add_executable(bench_catalog ${CMAKE_CURRENT_LIST_DIR}/catalog/catalog_bench.cpp)
target_link_libraries(bench_catalog PRIVATE costrel_catalog costrel_bench_common benchmark::benchmark)
# The assemblies' figures: a program of their own, since its views need a widget application.
add_executable(bench_catalog_assemblies ${CMAKE_CURRENT_LIST_DIR}/catalog/assembly_bench.cpp)
target_link_libraries(bench_catalog_assemblies
  PRIVATE costrel_catalog costrel_bench_common benchmark::benchmark Qt6::Widgets)
