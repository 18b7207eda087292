# The Windows build (see scripts/build-windows.sh): the DLLs the programs need
# beside them, the programs' icon and version resource, and, when
# cross-compiling, the tests run under Wine.

# Qt's folder: its DLLs are in bin/, its plugins in plugins/.
get_target_property(VORMEL_QT_CORE_DLL Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT VORMEL_QT_CORE_DLL)
  get_target_property(VORMEL_QT_CORE_DLL Qt6::Core LOCATION)
endif()
get_filename_component(VORMEL_QT_BIN_DIR ${VORMEL_QT_CORE_DLL} DIRECTORY)
get_filename_component(VORMEL_QT_PREFIX ${VORMEL_QT_BIN_DIR} DIRECTORY)

# The C++ and thread run-time DLLs of the compiler.
set(VORMEL_WINDOWS_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  get_filename_component(path ${path} REALPATH)
  list(APPEND VORMEL_WINDOWS_RUNTIME_DLLS ${path})
endforeach()

# The icon (from the PNGs the screens carry, made with icotool) and the version
# information of an executable, in a resource script configured per program.
find_program(VORMEL_ICOTOOL icotool REQUIRED)
set(VORMEL_ICO ${PROJECT_BINARY_DIR}/vormel-editor.ico)
set(VORMEL_ICON_PNGS)
foreach(size 16 32 48 64)
  list(APPEND VORMEL_ICON_PNGS ${PROJECT_SOURCE_DIR}/src/screens/resources/vormel-editor-${size}.png)
endforeach()
# 256 pixels stay PNG-compressed inside the .ico, as Windows expects.
add_custom_command(OUTPUT ${VORMEL_ICO}
  COMMAND ${VORMEL_ICOTOOL} --create --output=${VORMEL_ICO} ${VORMEL_ICON_PNGS}
          --raw=${PROJECT_SOURCE_DIR}/data/icons/vormel-editor-256.png
  DEPENDS ${VORMEL_ICON_PNGS} ${PROJECT_SOURCE_DIR}/data/icons/vormel-editor-256.png
  COMMENT "Making the Windows icon")
add_custom_target(vormel_windows_icon DEPENDS ${VORMEL_ICO})

# vormel_windows_resources(TARGET DESCRIPTION): the icon and version information
# of TARGET's .exe; DESCRIPTION is the file description Explorer shows.
function(vormel_windows_resources target description)
  set(VORMEL_RC_TARGET ${target})
  set(VORMEL_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/src/app/vormel.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${VORMEL_ICO})
  add_dependencies(${target} vormel_windows_icon)
endfunction()

if(CMAKE_CROSSCOMPILING)
  # Tests and generators run under Wine through a small wrapper that puts Qt's
  # and the compiler's DLLs on Wine's search path. Wine leaves the QT_*
  # variables out of a program's environment but passes WINEQT_* on as QT_*,
  # so the wrapper hands each QT_* variable over under that name.
  find_program(VORMEL_WINE wine PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  set(wine_path)
  foreach(dir ${VORMEL_QT_BIN_DIR} ${VORMEL_WINDOWS_RUNTIME_DLLS})
    if(NOT IS_DIRECTORY ${dir})
      get_filename_component(dir ${dir} DIRECTORY)
    endif()
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND wine_path ${dir})
  endforeach()
  list(REMOVE_DUPLICATES wine_path)
  list(JOIN wine_path ";" wine_path)
  set(VORMEL_WINE_RUN ${PROJECT_BINARY_DIR}/wine-run.sh)
  file(CONFIGURE OUTPUT ${VORMEL_WINE_RUN} @ONLY CONTENT [[#!/bin/sh
# Written by CMake: runs a program of this build under Wine.
WINEPATH='@wine_path@'
export WINEPATH
: "${WINEDEBUG:=-all}"
export WINEDEBUG
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "WINE$name=\"\$$name\"; export WINE$name"
done
exec '@VORMEL_WINE@' "$@"
]])
  file(CHMOD ${VORMEL_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORMEL_WINE_RUN})
endif()
