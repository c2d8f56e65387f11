# The import wizard's figures: reading a large source file into the wizard and importing a price book
# into the large catalog.
add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/import/import_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_import PRIVATE costrel_exchange costrel_bench_common benchmark::benchmark Qt6::Widgets)
