# The editor's windows (Qt): the main window with its command table, and the dialogs; the program HWT2.
set(STRAVIO_APP_GUI_SOURCES
    uDialogFilters.cpp
    UOptionsDialog.cpp
    uExtsForm.cpp
    uScanningUnit.cpp
    uHWTAbout.cpp
)
add_library(stravio_app_gui STATIC ${STRAVIO_APP_GUI_SOURCES})
target_link_libraries(stravio_app_gui PUBLIC stravio_options stravio_app_core stravio_dirscan stravio_common
                                             stravio_platform_gui Qt6::Widgets)
