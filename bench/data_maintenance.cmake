add_executable(bench_data_maintenance ${CMAKE_CURRENT_LIST_DIR}/data_maintenance/maintenance_bench.cpp)
target_link_libraries(bench_data_maintenance PRIVATE costrel_data benchmark::benchmark Qt6::Widgets)
