# The editor's windows under Qt Test widgets on the offscreen platform.
stravio_add_test(stravio_app_gui_tests
    SOURCES AppGuiTestMain.cpp DialogsTest.cpp
    LIBS stravio_app_gui Qt6::Test
    GUI)
