# The preview browser and the dialog seam (Qt).
add_library(stravio_platform_gui STATIC
    uPreviewBrowser.cpp
    uFakePreviewBrowser.cpp
    uDialogs.cpp
)
target_link_libraries(stravio_platform_gui PUBLIC stravio_options Qt6::Widgets Qt6::WebEngineWidgets)
