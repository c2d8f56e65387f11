# Arbitrary filter texts: every failure must be a FilterError.
add_executable(fuzz_filter ${CMAKE_CURRENT_LIST_DIR}/dataset/filter_fuzz.cpp)
target_compile_options(fuzz_filter PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_filter PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_filter PRIVATE costrel_dataset)
target_compile_options(costrel_dataset PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
