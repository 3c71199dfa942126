# The Qt views over the link tree, with real widgets on the offscreen platform.
stravio_add_test(stravio_linktree_gui_tests
    SOURCES ${CMAKE_SOURCE_DIR}/tests/GuiTestMain.cpp LinkTreeModelTest.cpp ZQDCTreeViewTest.cpp LinkFrameTest.cpp MainFrameTest.cpp WebPreviewTest.cpp
    LIBS stravio_linktree_gui stravio_platform_fake stravio_test_linktree Qt6::Test
    GUI)
