# The link check's window (Qt Widgets).
add_library(stravio_bookmarks_gui STATIC
    uLinkCheckWindow.cpp
)
set_target_properties(stravio_bookmarks_gui PROPERTIES AUTOMOC ON)
target_link_libraries(stravio_bookmarks_gui PUBLIC stravio_linkcheck Qt6::Widgets)
