# The preview browser and the dialog seam (Qt).
add_library(stravio_platform_gui STATIC
    uPreviewBrowser.cpp
    uDialogs.cpp
)
target_link_libraries(stravio_platform_gui PUBLIC stravio_options Qt6::Widgets Qt6::WebEngineWidgets)

# Test support, linked by tests and benchmarks and by no shipped program: a stand-in for the preview browser
# that records where it was sent.
add_library(stravio_platform_fake STATIC
    uFakePreviewBrowser.cpp
)
target_link_libraries(stravio_platform_fake PUBLIC stravio_platform_gui)
