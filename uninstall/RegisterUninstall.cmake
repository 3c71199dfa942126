# Runs last in `cmake --install`: lists what was installed beside the uninstall script, and registers Stravio's
# Uninstall entry with the command that removes it all again. A staged install (DESTDIR) is not registered:
# the registry of the machine it is staged on is not the one it will run on.
if("$ENV{STRAVIO_PACKAGING}")
    return()
endif()
set(_stravio_destdir "$ENV{DESTDIR}")
set(_stravio_libdir "${CMAKE_INSTALL_PREFIX}/${STRAVIO_INSTALL_DATADIR}")
set(_stravio_manifest "${_stravio_libdir}/install-manifest.txt")

set(_stravio_files "")
foreach(_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    if(_stravio_destdir AND _file MATCHES "^${_stravio_destdir}")
        string(LENGTH "${_stravio_destdir}" _len)
        string(SUBSTRING "${_file}" ${_len} -1 _file)
    endif()
    string(APPEND _stravio_files "${_file}\n")
endforeach()
string(APPEND _stravio_files "${_stravio_manifest}\n")
file(WRITE "${_stravio_destdir}${_stravio_manifest}" "${_stravio_files}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_stravio_destdir}${_stravio_manifest}")

if(_stravio_destdir)
    message(STATUS "Staged install: Stravio's Uninstall entry is registered when the package is installed")
    return()
endif()

# The command line is split like a shell's, so the path is quoted against blanks.
string(REPLACE "'" "'\\''" _quoted "${_stravio_libdir}/stravio-uninstall")
set(_key "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Stravio")
set(_tool "${CMAKE_INSTALL_PREFIX}/${STRAVIO_INSTALL_BINDIR}/stravio-reg")
foreach(_value IN ITEMS "UninstallString|'${_quoted}'" "DisplayName|Stravio" "DisplayVersion|${STRAVIO_INSTALL_VERSION}"
                        "InstallLocation|${_stravio_libdir}")
    string(FIND "${_value}" "|" _bar)
    string(SUBSTRING "${_value}" 0 ${_bar} _name)
    math(EXPR _bar "${_bar} + 1")
    string(SUBSTRING "${_value}" ${_bar} -1 _data)
    execute_process(COMMAND "${_tool}" add "${_key}" "${_name}" "${_data}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
        message(WARNING "Could not register Stravio's Uninstall entry (${_name})")
    endif()
endforeach()
message(STATUS "Registered ${_key}")
