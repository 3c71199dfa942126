# The editor's windows (Qt): the dialogs, the main window with its command table, and the program HWT2.
add_library(stravio_app_gui STATIC
    uDialogFilters.cpp
    UOptionsDialog.cpp
    uExtsForm.cpp
    uScanningUnit.cpp
    uHWTAbout.cpp
    uFormPlacement.cpp
)
target_link_libraries(stravio_app_gui PUBLIC stravio_options stravio_app_core stravio_dirscan stravio_common
                                             stravio_platform_gui Qt6::Widgets)

# The main window, over the working area of the link tree's folder and the favorites menu (their targets are
# resolved when the build is generated, so the order of the folders does not matter here).
add_library(stravio_app_mainwindow STATIC
    uHWTForm.cpp
    uCommandTable.cpp
    uDuplicatesDialog.cpp
    uHWTStartup.cpp
    icons/commands.qrc
    desktop/desktop.qrc
)
set_target_properties(stravio_app_mainwindow PROPERTIES AUTORCC ON)
target_link_libraries(stravio_app_mainwindow PUBLIC stravio_app_gui stravio_linktree_gui stravio_favorites
                                                    stravio_bookmarks stravio_bookmarks_gui)

add_executable(HWT2 WIN32 main.cpp)
target_link_libraries(HWT2 PRIVATE stravio_app_mainwindow)

include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
