# The large database every benchmark measures against, and a program that writes it to a folder.
add_library(costrel_bench_common STATIC ${CMAKE_CURRENT_LIST_DIR}/common/large_database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/earlier_items_upgrade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common/bid_database.cpp)
target_include_directories(costrel_bench_common PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(costrel_bench_common PUBLIC costrel_data)
add_executable(bench_make_large_database ${CMAKE_CURRENT_LIST_DIR}/common/make_large_database.cpp)
target_link_libraries(bench_make_large_database PRIVATE costrel_bench_common)
