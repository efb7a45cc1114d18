# The Debian package: `cpack -G DEB` in the build directory. Its dependencies are read from
# the programs' shared libraries by dpkg-shlibdeps, so they follow the Qt the build used.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME recallix)
set(CPACK_PACKAGE_VENDOR "The Recallix developers")
set(CPACK_PACKAGE_CONTACT "The Recallix developers <developers@recallix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flash-card drill from a plain text question file")
set(CPACK_PACKAGE_DESCRIPTION
    "Recallix asks the questions of a plain text file in random order and shows each answer.\n\
The hard ones can go on a priority list, the easy ones can be set aside, and a share of\n\
the questions can come from the list or from a range of question numbers.")
string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\
recallix-import turns other programs' decks (tab- or comma-separated text, KVTML, Anki\n\
packages) into question files, recallix-export writes question files into Anki packages\n\
and spreadsheets, recallix-check reports a question file's problems line by line, and\n\
recallix-stats shows the statistics of the review logs.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://recallix.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its Wayland platform as a plugin, which no library of the programs names; an X11
# session does without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
include(CPack)
