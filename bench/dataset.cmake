add_executable(bench_dataset ${CMAKE_CURRENT_LIST_DIR}/dataset/dataset_bench.cpp)
target_link_libraries(bench_dataset PRIVATE costrel_widgets costrel_dataset benchmark::benchmark Qt6::Widgets)
