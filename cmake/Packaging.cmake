# SPDX-License-Identifier: MIT
# A Debian package from the install rules: `cpack -G DEB` in the build folder, or the
# `deb` target. Dependencies come from the binaries (dpkg-shlibdeps, Debian's dpkg-dev);
# the few libraries Qt and QtKeychain load at run time are named here.

set(CPACK_PACKAGE_NAME "quellor-text")
set(CPACK_PACKAGE_VENDOR "Halvark")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Halvark <quellor-text@quellor.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quellor.app/quellor-text/")
# Below the summary line; CPack indents it as the control file wants.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quellor Text lives in the system tray. Select text in any application and press"
    "a hotkey: a command palette of transforms opens next to it. Instant transforms"
    "(case, formatting, encodings, JSON and CSV, Markdown) run offline; AI transforms"
    "stream from the provider you choose, with your own API key. The result is pasted"
    "back over the selection and your clipboard is put back.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the binaries do not name them: the SQLite driver of Qt SQL, the
# X11 platform plugin, and libsecret (QtKeychain opens it to reach the Secret Service).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager | keepassxc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fonts-inter")

include(CPack)

add_custom_target(deb
    COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB --config "${CMAKE_BINARY_DIR}/CPackConfig.cmake"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
    COMMENT "Building the Debian package"
    VERBATIM)
add_dependencies(deb Quellor_Text App desktop_files)
