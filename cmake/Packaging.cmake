# The Debian package of the editor: `cmake --build --preset default --target package`
# (or cpack in the build folder) writes vormel-editor_<version>_<arch>.deb there.
# The files come from the install rules (src/app, src/cli).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vormel-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VORMEL editor developers")
set(CPACK_PACKAGE_CONTACT "VORMEL editor developers <vormel-editor@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save-data editor for the strategy game VORMEL")
set(CPACK_PACKAGE_DESCRIPTION
  "Opens one of the game's save files (Save*.fts), shows the campaign summary
and changes the names of fleets and MS platoons, the type, AP and EXP of each
MS and battleship, five item counts and the scenario the campaign is in. The
save is written in place, and backed up before the editor first writes to it.
The screens are in Japanese.

vormel-save dumps, checks and compares save files from the command line.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) finds the Qt 6 and C++ run-time packages the
# executables link; without it the Qt 6 libraries are named by hand. The font
# is the one the screens fall back to when ＭＳ ゴシック is missing.
find_program(VORMEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORMEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6core6 (>= 6.2), libqt6gui6 (>= 6.2), libqt6widgets6 (>= 6.2), fonts-ipafont-gothic")
endif()

# The package's copyright file, in the Debian machine-readable format, where
# Debian keeps it: /usr/share/doc/vormel-editor/copyright.
if(LINUX)
  include(GNUInstallDirs)
  install(FILES ${PROJECT_SOURCE_DIR}/data/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vormel-editor)
endif()

# On Windows the same install rules make the portable zip instead.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
endif()

include(CPack)
