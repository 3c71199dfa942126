# The editor's windows with real widgets on the offscreen platform.
stravio_add_test(stravio_app_gui_tests
    SOURCES ${CMAKE_SOURCE_DIR}/tests/GuiTestMain.cpp DialogsTest.cpp
    LIBS stravio_app_gui Qt6::Test
    GUI)
stravio_add_test(stravio_app_mainwindow_tests
    SOURCES ${CMAKE_SOURCE_DIR}/tests/GuiTestMain.cpp HWTFormTest.cpp
    LIBS stravio_app_mainwindow stravio_platform_fake stravio_test_linktree Qt6::Test
    GUI)
# Each case runs the editor in a child process of its own, so the binary keeps no QApplication itself.
stravio_add_test(stravio_app_run_tests SOURCES EditorRunTest.cpp LIBS stravio_app_mainwindow GUI)
