# The editor's working area under load: open a large link file into the view, select, delete many nodes.
add_executable(bench_linktree_gui LinkTreeGuiBench.cpp)
target_link_libraries(bench_linktree_gui PRIVATE stravio_options stravio_linktree_gui stravio_platform_fake)
add_executable(bench_linkfind_gui LinkFindGuiBench.cpp)
target_link_libraries(bench_linkfind_gui PRIVATE stravio_options stravio_linktree_gui stravio_platform_fake)
