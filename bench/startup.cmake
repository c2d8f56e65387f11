# Whole-process start-up at full and half size: normal, first and pack starts beside their floors
# (runs itself as the child it measures), and the Parts tab's find beside a raw read.
add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/startup/startup_bench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/startup/startup_floors.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/common/paint_gap_meter.cpp)
target_link_libraries(bench_startup PRIVATE costrel_core costrel_bench_common benchmark::benchmark Qt6::Widgets)
