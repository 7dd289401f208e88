# Run by `cmake --install` and by cpack: the manual pages, completed with the folder the
# documents go into and compressed. Only then is that folder known, since --prefix may move it
# after the build. Set before this runs: MERKASTO_MAN_SOURCES (the pages), MERKASTO_MAN_WORK (a
# folder for the finished pages), MERKASTO_GZIP, MERKASTO_DOCDIR and MERKASTO_MANDIR (as
# GNUInstallDirs gives them, relative to the prefix or absolute).
set(docdir "${MERKASTO_DOCDIR}")
if(NOT IS_ABSOLUTE "${docdir}")
  set(docdir "${CMAKE_INSTALL_PREFIX}/${docdir}")
endif()
set(mandir "${MERKASTO_MANDIR}")
if(NOT IS_ABSOLUTE "${mandir}")
  set(mandir "${CMAKE_INSTALL_PREFIX}/${mandir}")
endif()
# As roff text: a backslash is an escape, and an escaped minus keeps a path from being broken
# or shown with a typographic hyphen.
string(REPLACE "\\" "\\e" roffDocdir "${docdir}")
string(REPLACE "-" "\\-" roffDocdir "${roffDocdir}")
string(REPLACE "\"" "\\(dq" roffDocdir "${roffDocdir}")

file(MAKE_DIRECTORY "${MERKASTO_MAN_WORK}")
set(pages)
foreach(source ${MERKASTO_MAN_SOURCES})
  get_filename_component(name "${source}" NAME)
  file(READ "${source}" text)
  string(REPLACE "@DOCDIR@" "${roffDocdir}" text "${text}")
  file(WRITE "${MERKASTO_MAN_WORK}/${name}" "${text}")
  # -n keeps the name and time out of the header, so the same page always gives the same bytes.
  execute_process(COMMAND "${MERKASTO_GZIP}" -9 -n -f "${MERKASTO_MAN_WORK}/${name}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${name} failed: ${status}")
  endif()
  list(APPEND pages "${MERKASTO_MAN_WORK}/${name}.gz")
endforeach()
file(INSTALL DESTINATION "${mandir}/man1" TYPE FILE FILES ${pages})
