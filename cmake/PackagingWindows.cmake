# The portable zip for Windows, vormel-editor-<version>-win64.zip: the two
# programs (their install rules in src/app and src/cli), the Qt and compiler
# DLLs and Qt plugins they load, the IPA Gothic font, README.txt, the licence
# texts and the note on the sources (SOURCES.txt). Included from Packaging.cmake on Windows;
# scripts/build-windows.sh builds it (the "package" target).
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME vormel-editor-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# No windeployqt in this Qt build: the DLLs and plugins are named here. The
# programs link Core, Gui and Widgets and the compiler's run-time DLLs; Qt
# loads the Windows platform plugin and the native style from the folders
# beside them. No image format plugins: the icons are built from pixels in
# the program, and Qt reads PNG without a plugin.
set(shipped_dlls)
macro(vormel_ship_dlls destination)
  install(FILES ${ARGN} DESTINATION ${destination})
  foreach(file ${ARGN})
    get_filename_component(name ${file} NAME)
    list(APPEND shipped_dlls ${destination}/${name})
  endforeach()
endmacro()
set(plugins ${VORMEL_QT_PREFIX}/plugins)
vormel_ship_dlls(. ${VORMEL_QT_BIN_DIR}/Qt6Core.dll ${VORMEL_QT_BIN_DIR}/Qt6Gui.dll
                   ${VORMEL_QT_BIN_DIR}/Qt6Widgets.dll ${VORMEL_WINDOWS_RUNTIME_DLLS})
vormel_ship_dlls(platforms ${plugins}/platforms/qwindows.dll)
vormel_ship_dlls(styles ${plugins}/styles/qwindowsvistastyle.dll)

# The DLLs ship without their symbol tables, as the programs do
# (CPACK_STRIP_FILES): libstdc++-6.dll shrinks from 23 MB to 2 MB.
install(CODE "
  foreach(dll ${shipped_dlls})
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dll}\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"${CMAKE_STRIP} could not strip \${file}\")
    endif()
  endforeach()")

# Texts for Windows: UTF-8 with CRLF line ends throughout, whatever ends the
# lines of the text they come from, and one byte-order mark at the start,
# without which the Notepad of older Windows reads them in the system's code
# page.
set(text ${PROJECT_BINARY_DIR}/windows-texts)
string(ASCII 239 187 191 utf8_bom)
function(vormel_windows_text from to)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${from})
  file(READ ${from} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  string(FIND "${content}" "${utf8_bom}" bom_at)
  if(NOT bom_at EQUAL 0)
    set(content "${utf8_bom}${content}")
  endif()
  file(WRITE ${to} "${content}")
endfunction()
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in ${text}/README.txt.lf @ONLY)
vormel_windows_text(${text}/README.txt.lf ${text}/README.txt)
# The exact Qt source package and the options it was built with, as the
# build script wrote them beside that Qt.
set(qt_note ${VORMEL_QT_PREFIX}/vormel-qt-source.txt)
if(EXISTS ${qt_note})
  file(STRINGS ${qt_note} lines)
  list(TRANSFORM lines PREPEND "        ")
  list(JOIN lines "\n" VORMEL_QT_SOURCE_NOTE)
else()
  message(WARNING "${qt_note} is missing: this Qt was not built by scripts/build-windows.sh")
  set(VORMEL_QT_SOURCE_NOTE "        (not recorded: Qt ${Qt6_VERSION} in ${VORMEL_QT_PREFIX})")
endif()
# IPA Gothic, the font with ＭＳ ゴシック's metrics, for a Windows without
# the Japanese fonts: the editor loads it from fonts\ where ＭＳ ゴシック is
# missing (fonts-ipafont-gothic; its licence goes into licenses\, its package
# and source package into SOURCES.txt).
set(ipa_gothic /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)
if(NOT EXISTS ${ipa_gothic})
  message(FATAL_ERROR "${ipa_gothic} is missing (fonts-ipafont-gothic); the zip ships it")
endif()
execute_process(
  COMMAND dpkg-query -W "--showformat=\${Version} \${source:Package} \${source:Version}" fonts-ipafont-gothic
  OUTPUT_VARIABLE versions RESULT_VARIABLE failed)
separate_arguments(versions)
list(LENGTH versions count)
if(failed OR NOT count EQUAL 3)
  message(FATAL_ERROR "dpkg-query does not know fonts-ipafont-gothic, whose ipag.ttf the zip ships")
endif()
list(GET versions 0 VORMEL_IPA_GOTHIC_VERSION)
list(GET versions 1 VORMEL_IPA_GOTHIC_SOURCE)
list(GET versions 2 VORMEL_IPA_GOTHIC_SOURCE_VERSION)
install(FILES ${ipa_gothic} DESTINATION fonts)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/SOURCES.txt.in ${text}/SOURCES.txt.lf @ONLY)
vormel_windows_text(${text}/SOURCES.txt.lf ${text}/SOURCES.txt)
install(FILES ${text}/README.txt ${text}/SOURCES.txt DESTINATION .)

# The licences: ours (the GPL-3.0 text), Qt's LGPL-3.0 and the copyright files of
# the Debian packages the Qt and run-time DLLs come from.
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  set(own_licence ${PROJECT_SOURCE_DIR}/LICENSE)
else()
  set(own_licence /usr/share/common-licenses/GPL-3)
endif()
set(licences
  "${own_licence}|vormel-editor-LICENSE.txt"
  "/usr/share/common-licenses/LGPL-3|Qt-LGPL-3.0.txt"
  "/usr/share/doc/libqt6core6/copyright|Qt-copyright.txt"
  "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright|GCC-runtime-copyright.txt"
  "/usr/share/doc/mingw-w64-x86-64-dev/copyright|MinGW-w64-copyright.txt"
  "/usr/share/doc/fonts-ipafont-gothic/copyright|IPA-Gothic-copyright.txt")
foreach(entry ${licences})
  string(REPLACE "|" ";" entry ${entry})
  list(GET entry 0 from)
  list(GET entry 1 to)
  if(NOT EXISTS ${from})
    message(FATAL_ERROR "${from} is missing; the zip needs it as licenses/${to}")
  endif()
  vormel_windows_text(${from} ${text}/licenses/${to})
  install(FILES ${text}/licenses/${to} DESTINATION licenses)
endforeach()
