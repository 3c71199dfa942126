# Installation of the editor: the program in bin, its manual and the folder-tree script with its images in
# share/stravio, the desktop entry, the AppStream data and the icon in share. Every file lands in the install
# manifest, which the uninstaller of a `cmake --install` copy reads.
install(TARGETS HWT2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT editor)
install(FILES ${CMAKE_SOURCE_DIR}/hwt.html DESTINATION ${STRAVIO_INSTALL_DATADIR} COMPONENT editor)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/hwtimages/ DESTINATION ${STRAVIO_INSTALL_DATADIR}/hwtimages COMPONENT editor)
# The entry names the program by its full path, so that it starts also where the prefix's bin is not on PATH;
# the prefix is known only when the install runs.
install(CODE "
    file(READ [[${CMAKE_CURRENT_SOURCE_DIR}/desktop/stravio.desktop]] _entry)
    string(REPLACE \"@HWT2@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/HWT2\" _entry \"\${_entry}\")
    set(_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/stravio.desktop\")
    message(STATUS \"Installing: \${_file}\")
    file(WRITE \"\${_file}\" \"\${_entry}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_file}\")"
    COMPONENT editor)
install(FILES ${CMAKE_SOURCE_DIR}/dist/org.example.stravio.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT editor)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/stravio.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT editor)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT editor)
