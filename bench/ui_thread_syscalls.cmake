# What the window's thread asks of the disk while a user waits, counted under strace per step.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(bench_ui_thread_syscalls ${CMAKE_CURRENT_LIST_DIR}/ui_thread_syscalls/ui_thread_syscalls_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_thread_syscalls/step_child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_thread_syscalls/thread_calls.cpp)
target_link_libraries(bench_ui_thread_syscalls PRIVATE costrel_core costrel_exchange costrel_bench_common
  benchmark::benchmark Qt6::Widgets Qt6::Test)
