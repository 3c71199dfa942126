# The Qt views over the link tree: the tree view, the link editor and the main frame.
add_library(stravio_linktree_gui STATIC
    uZQDCTreeView.cpp
    uLinkFrame.cpp
)
target_link_libraries(stravio_linktree_gui PUBLIC stravio_options stravio_linktree stravio_linktree_document stravio_platform_gui Qt6::Widgets)
