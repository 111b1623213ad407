# The Debian package (scripts/package.sh runs cpack -G DEB on a full build): the full
# installation of cmake/Install.cmake under /usr. Libraries come from Debian packages:
# dpkg-shlibdeps finds the ones the program links; what it loads at run time (the Qt
# platform and SQL plugins, SDL2 for sound, a Traditional Chinese font) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellora)
set(CPACK_PACKAGE_VENDOR Morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "listen-and-type dictation test for Traditional Chinese input")
set(CPACK_PACKAGE_DESCRIPTION
    "A topic text is read aloud sentence by sentence by the program's own speech engine;\n\
the examinee types what is heard and presses Enter after each sentence; each typed\n\
sentence is compared with the text read and the run ends with a score report.\n\
Practice mode works from local topic files; exam mode uses an exam database.")
set(CPACK_PACKAGE_CONTACT "Vellora maintainers <maintainers@vellora.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The project's own libraries stand beside the program; dpkg-shlibdeps must not look for
# a package that provides them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libsdl2-2.0-0, fonts-arphic-uming | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql, libqt6sql6-odbc")
# Debugging symbols stay in the build tree; the package carries stripped files.
set(CPACK_STRIP_FILES ON)
include(CPack)
