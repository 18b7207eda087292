# The manual page of a program, made at build time by help2man from the
# program's own --help and --version, so that the page says what --help says.
# vormel_man_page(TARGET "what it is") writes TARGET.1.gz in the target's build
# folder and installs it into man1.
#
# Included, this file defines the function; run with cmake -P, it makes one
# page: cmake -DPROGRAM=<executable> -DNAME=<text> -DOUTPUT=<page.1.gz> -P ManPage.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  # help2man runs the program by its bare name from PATH, so that the usage
  # line names it as a user types it rather than by the build folder's path.
  get_filename_component(folder ${PROGRAM} DIRECTORY)
  get_filename_component(program ${PROGRAM} NAME)
  set(ENV{PATH} "${folder}:$ENV{PATH}")
  # The help's Japanese as it is: help2man reads the help in the encoding of
  # its --locale, and in its default "C" writes "?" for every other
  # character.
  set(ENV{LC_ALL} "C.UTF-8")
  # The help names the user's data folder (under HOME) and the program's own:
  # the page names them as the installed program finds them, for every user,
  # not as the builder's home and the build tree.
  set(home "/vormel-man-page-home")
  set(ENV{HOME} "${home}")
  set(ENV{XDG_DATA_HOME} "")
  # A sanitizer build's program may not report leaks into the page's text.
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
  execute_process(COMMAND ${HELP2MAN} --locale=C.UTF-8 --no-info --section=1 --name=${NAME} --output=${page} ${program}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man could not make ${page} from '${program} --help': ${status}")
  endif()
  file(READ ${page} text)
  # help2man writes each "-" as "\-", and a path in italics.
  string(REPLACE "-" "\\-" man_home "${home}")
  string(REPLACE "-" "\\-" man_folder "${folder}")
  string(REPLACE "${man_home}" "~" text "${text}")
  string(REPLACE " (\\fI\\,${man_folder}\\/\\fP)" "" text "${text}")
  string(REPLACE " (${man_folder})" "" text "${text}")
  string(FIND "${text}" "${man_folder}" left)
  if(NOT left EQUAL -1)
    message(FATAL_ERROR "${page} names the build folder ${folder}")
  endif()
  file(WRITE ${page} "${text}")
  execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${page}: ${status}")
  endif()
  return()
endif()

find_program(VORMEL_HELP2MAN help2man)
if(NOT VORMEL_HELP2MAN)
  message(FATAL_ERROR "help2man is not installed; it makes the manual pages from the programs' "
                      "--help (Debian package help2man; scripts/install-deps.sh installs it).")
endif()
set(VORMEL_MAN_PAGE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vormel_man_page target name)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${VORMEL_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${target}>
            -DNAME=${name} -DOUTPUT=${page} -P ${VORMEL_MAN_PAGE_SCRIPT}
    DEPENDS ${target} ${VORMEL_MAN_PAGE_SCRIPT}
    COMMENT "Manual page ${target}(1) from ${target} --help"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
