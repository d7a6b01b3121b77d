# What a Debian package needs beside the program: manual page, AppStream metainfo, copyright and
# changelog, and the CPack settings of the package itself (cpack -G DEB in the build folder).
include(GNUInstallDirs)

# Debian wants these compressed with gzip -9n: no name or time stamp in the header.
find_program(TORVANE_GZIP gzip REQUIRED)
function(torvane_gzip source output)
    get_filename_component(name ${output} NAME_WLE)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}
        COMMAND ${TORVANE_GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}
        COMMAND ${CMAKE_COMMAND} -E rename ${CMAKE_CURRENT_BINARY_DIR}/gz/${name}.gz ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
set(pkg_resources ${PROJECT_SOURCE_DIR}/resources)
torvane_gzip(${pkg_resources}/torvane.1 ${PROJECT_BINARY_DIR}/torvane.1.gz)
torvane_gzip(${pkg_resources}/torvane-cli.1 ${PROJECT_BINARY_DIR}/torvane-cli.1.gz)
torvane_gzip(${pkg_resources}/debian/changelog ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_target(torvane_docs ALL
    DEPENDS ${PROJECT_BINARY_DIR}/torvane.1.gz ${PROJECT_BINARY_DIR}/torvane-cli.1.gz
            ${PROJECT_BINARY_DIR}/changelog.Debian.gz)

set(pkg_docdir ${CMAKE_INSTALL_DATADIR}/doc/torvane)
install(FILES ${PROJECT_BINARY_DIR}/torvane.1.gz ${PROJECT_BINARY_DIR}/torvane-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkg_resources}/debian/copyright ${PROJECT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${pkg_docdir})
install(FILES ${pkg_resources}/org.torvane.Torvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "Torvane")
set(CPACK_PACKAGE_CONTACT "Torvane developers <torvane@torvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch renamer with preview, undo and HTML link repair")
set(CPACK_PACKAGE_DESCRIPTION [[
Torvane lists the files of a folder, each beside the name it will get: the
name or the extension in upper case, lower case or with a capital first
letter, a running number in place of the name, a new extension, a text put
in front, or the first character dropped. The ticked files are renamed in
one run, and an existing file is never replaced.

Each run is recorded in a rename log in the folder before any file is
renamed, so Undo can take it back. A second window repairs the links of
HTML pages after the files they link to were renamed.

The interface is in Japanese.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The Debian revision; resources/debian/changelog names the same version.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The romaji form reads kanji through MeCab's IPAdic dictionary, which MeCab's own package does not bring.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic | fonts-noto-cjk, mecab-ipadic-utf8")
# Qt's Wayland plugin: without it a Wayland desktop runs the program through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Directories 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
include(CPack)
