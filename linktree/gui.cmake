# The Qt views over the link tree: the item model, the tree view, the link editor and the main frame.
add_library(stravio_linktree_gui STATIC
    LinkTreeModel.cpp
    uZQDCTreeView.cpp
    uLinkFrame.cpp
    umainFrame.cpp
)
target_link_libraries(stravio_linktree_gui PUBLIC stravio_options stravio_linktree stravio_document stravio_htmlwrite stravio_app_core stravio_platform_gui Qt6::Widgets)
