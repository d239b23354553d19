# Installation and packaging: the programs into bin/ (coilfreq-study and
# coilfreq-web beside coilfreq, which they run), a manual page for each into share/man/man1/, the
# README (with the plot README and the picture it links to), the copyright
# file and the example answer files into
# share/doc/coilfreq/.  `cpack -G DEB` in the build directory makes a Debian
# package of the same files under /usr.

include(GNUInstallDirs)

set(COILFREQ_PROGRAMS coilfreq coilfreq-classic)
foreach(program IN ITEMS coilfreq-plot coilfreq-study coilfreq-web)
  if(TARGET ${program})
    list(APPEND COILFREQ_PROGRAMS ${program})
  endif()
endforeach()

install(TARGETS ${COILFREQ_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages go in compressed, as Debian's man pages do, where gzip is at
# hand (-n: no name or time stamp, so the same page packs the same).
find_program(COILFREQ_GZIP gzip)
set(man_pages)
foreach(program IN LISTS COILFREQ_PROGRAMS)
  set(page ${CMAKE_SOURCE_DIR}/man/${program}.1)
  if(COILFREQ_GZIP)
    set(packed ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${COILFREQ_GZIP} -9 -n -c ${page} > ${packed}
      DEPENDS ${page} VERBATIM)
    list(APPEND man_pages ${packed})
  else()
    list(APPEND man_pages ${page})
  endif()
endforeach()
if(COILFREQ_GZIP)
  add_custom_target(coilfreq_man_pages ALL DEPENDS ${man_pages})
endif()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README with what it links to at the same relative paths, so that its
# links hold in the installed folder too, and the copyright file Debian wants
# beside them.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/plot/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/plot)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.png")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.txt")

set(CPACK_PACKAGE_NAME coilfreq)
set(CPACK_PACKAGE_VENDOR "coilfreq developers")
# The Maintainer field: a name and an address.  Whoever publishes the package
# sets their own: -DCOILFREQ_PACKAGE_CONTACT="Name <address>".
set(COILFREQ_PACKAGE_CONTACT "coilfreq developers <coilfreq-developers@example.org>"
    CACHE STRING "Maintainer of the Debian package: a name and an address")
set(CPACK_PACKAGE_CONTACT "${COILFREQ_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "capacitance and resonant frequency of a Tesla coil secondary")
set(CPACK_PACKAGE_DESCRIPTION
    "Console calculators that describe a Tesla coil standing in its room, relax the\n"
    "electric field on an axisymmetric grid and report, pass after pass, the\n"
    "secondary's capacitance and resonant frequency: coilfreq (standard edition,\n"
    "any array size) and coilfreq-classic (fixed grid, single precision, pause\n"
    "menu), with coilfreq-plot for pictures of a run and coilfreq-study for studies\n"
    "over ranges of a coil's answers and target-frequency searches, and coilfreq-web\n"
    "for designing a coil and running it in the browser, where they were built.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C++ runtime (and cairo for the plot program) as the libraries linked
# say, where Debian's dpkg-shlibdeps is there to read them.
find_program(COILFREQ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(COILFREQ_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  if(TARGET coilfreq-plot OR TARGET coilfreq-study)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcairo2")
  endif()
  if(TARGET coilfreq-web)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcpp-httplib0.11")
  endif()
endif()
include(CPack)
