# Installation of the editor: the program and the files beside it in lib/stravio with a link in bin, the
# desktop entry and the icon in share. Every file lands in the install manifest, which the uninstaller reads.
install(TARGETS HWT2 RUNTIME DESTINATION lib/stravio COMPONENT editor)
install(FILES ${CMAKE_SOURCE_DIR}/hwt.html DESTINATION lib/stravio COMPONENT editor)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/hwtimages/ DESTINATION lib/stravio/hwtimages COMPONENT editor)
# The default deployment directory, empty; used only by whoever may write beside the program (others get a
# directory of their own under their data directory).
install(DIRECTORY DESTINATION lib/stravio/Deployment COMPONENT editor)
install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../lib/stravio/HWT2 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/HWT2\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/HWT2\")"
    COMPONENT editor)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/stravio.desktop DESTINATION share/applications COMPONENT editor)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/stravio.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT editor)
