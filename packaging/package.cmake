# The workstation package (scripts/package): a Debian package built by CPack from the build
# folder. The program, its tools and the sample installation lie under /opt/kevo as the program
# expects them beside itself; the language file and the templates are configuration files that
# an upgrade keeps; commands on the PATH, a desktop entry and the "KEVO workstation" session.

set(KEVO_PREFIX opt/kevo)
set(KEVO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

foreach(program kevo kevo-bank kevo-admin kevo-office)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${KEVO_PREFIX})
    # the command on the PATH
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
    file(CREATE_LINK /${KEVO_PREFIX}/${program} ${CMAKE_BINARY_DIR}/packaging/${program} SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${program} DESTINATION usr/bin)
  endif()
endforeach()

# The sample installation as the build lays it out beside the program.
install(DIRECTORY ${KEVO_INSTALL_DIR}/lang ${KEVO_INSTALL_DIR}/subdivision DESTINATION ${KEVO_PREFIX}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
if(EXISTS ${CMAKE_SOURCE_DIR}/data/img)
  install(DIRECTORY ${KEVO_INSTALL_DIR}/img DESTINATION ${KEVO_PREFIX}
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()

install(FILES ${KEVO_PACKAGING_DIR}/kevo.desktop DESTINATION usr/share/applications)
if(TARGET kevo-office)
  install(FILES ${KEVO_PACKAGING_DIR}/kevo-office.desktop DESTINATION usr/share/applications)
endif()
install(FILES ${KEVO_PACKAGING_DIR}/kevo-workstation.desktop DESTINATION usr/share/xsessions)
install(FILES ${KEVO_PACKAGING_DIR}/kevo.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
install(FILES ${KEVO_PACKAGING_DIR}/copyright DESTINATION usr/share/doc/kevo)
# The X server options of a dedicated workstation, off until an administrator copies them in.
install(FILES ${KEVO_PACKAGING_DIR}/xorg/50-kevo-lockdown.conf DESTINATION usr/share/doc/kevo/examples)
install(FILES ${KEVO_PACKAGING_DIR}/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME kevo)
# Debian's changelog, compressed the way dpkg expects it (no name or time stamp inside).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   COMMAND gzip -9 -n -c ${KEVO_PACKAGING_DIR}/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                   DEPENDS ${KEVO_PACKAGING_DIR}/changelog)
# The manual pages of the commands on the PATH, compressed the same way.
set(KEVO_MAN_PAGES)
foreach(program kevo kevo-bank kevo-admin kevo-office)
  if(TARGET ${program})
    set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
                       COMMAND gzip -9 -n -c ${KEVO_PACKAGING_DIR}/man/${program}.1 > ${page}
                       DEPENDS ${KEVO_PACKAGING_DIR}/man/${program}.1)
    list(APPEND KEVO_MAN_PAGES ${page})
  endif()
endforeach()
add_custom_target(kevo_package_files ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${KEVO_MAN_PAGES})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION usr/share/doc/kevo)
install(FILES ${KEVO_MAN_PAGES} DESTINATION usr/share/man/man1)

# Everything the package holds, built by scripts/package in one go (the programs of this build
# and the files above); no need to ask the build which targets it has.
set(KEVO_PACKAGE_TARGETS kevo_data kevo_package_files)
foreach(program kevo kevo-bank kevo-admin kevo-office)
  if(TARGET ${program})
    list(APPEND KEVO_PACKAGE_TARGETS ${program})
  endif()
endforeach()
add_custom_target(kevo_package_contents DEPENDS ${KEVO_PACKAGE_TARGETS})

file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles
     "/${KEVO_PREFIX}/lang/lang.ini\n/${KEVO_PREFIX}/lang/kz_report.kvr\n/${KEVO_PREFIX}/lang/ru_report.kvr\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kevo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KEVO developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "knowledge test of police officers")
set(CPACK_PACKAGE_DESCRIPTION "An examinee registers, answers 70 questions drawn from six encoded
question banks against the clock, and the program grades five subjects,
prints a result sheet twice and writes an appeal protocol. Includes kevo-bank,
the question bank tool, the workstation check (kevo --check) and the
KEVO workstation session, and kevo-office, the testing office's editor of
the question banks.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KEVO developers <kevo@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries the programs are linked with do not bring: the sheet's fonts, Qt SQL's
# SQLite driver (the register is an SQLite file unless the site file names a server), and the
# print library, which the program loads when it first asks for the printer (dpkg-shlibdeps
# cannot see it; its oldest call is httpConnect2). The X11 platform plugin and the JPEG reader
# of the logo come with libqt6gui6. The PostgreSQL driver serves a shared register only.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, libqt6sql6-sqlite, libcups2 (>= 1.7.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
# preinst: an upgrade carries the office's settings that older versions kept in the language file
# into the site file before the new language file replaces it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles ${KEVO_PACKAGING_DIR}/preinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
