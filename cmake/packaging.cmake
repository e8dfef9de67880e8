# The sysop's side of the build: the manual page generator, the documents
# that `make install` puts beside the programs.
#
# Man pages: docs/man/*.1 and *.5 are installed by the main CMakeLists.txt.
# kaldorns.ini.5 among them is generated from the settings key table by
# tools/mangen, and so are the sysop guide's table of exit codes and each
# program's EXIT STATUS section from the exit-code table; `cmake --build
# BUILD --target man-pages` rewrites them, and a test fails when the
# checked-in ones differ.

add_executable(mangen ${CMAKE_SOURCE_DIR}/tools/mangen/main.cpp)
target_link_libraries(mangen PRIVATE kal_config kal_console)
add_custom_target(man-pages
  COMMAND mangen ${CMAKE_SOURCE_DIR}/docs/man/kaldorns.ini.5
  COMMAND mangen --exit-codes ${CMAKE_SOURCE_DIR}/docs/sysop-guide.md
  COMMAND mangen --exit-status kaldorns ${CMAKE_SOURCE_DIR}/docs/man/kaldorns.1
  COMMAND mangen --exit-status kaldinst ${CMAKE_SOURCE_DIR}/docs/man/kaldinst.1
  COMMAND mangen --exit-status kaldunin ${CMAKE_SOURCE_DIR}/docs/man/kaldunin.1
  COMMAND mangen --exit-status kaldrset ${CMAKE_SOURCE_DIR}/docs/man/kaldrset.1
  COMMAND mangen --exit-status kaldcfg ${CMAKE_SOURCE_DIR}/docs/man/kaldcfg.1
  COMMAND mangen --exit-status twverse ${CMAKE_SOURCE_DIR}/docs/man/twverse.1
  DEPENDS mangen
  COMMENT "Writing docs/man/kaldorns.ini.5 from the settings key table, the guide's exit codes and the pages' EXIT STATUS from their table")

# The example settings (the editor's defaults) where the guide and kaldcfg(1)
# say they are, also on systems that leave out /usr/share/doc; a copy among
# the documents, with the guide, the changelog and the licence.
install(FILES ${CMAKE_SOURCE_DIR}/docs/kaldorns.ini.example
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kaldorns)
install(FILES ${CMAKE_SOURCE_DIR}/docs/kaldorns.ini.example
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES
  ${CMAKE_SOURCE_DIR}/docs/sysop-guide.md
  ${CMAKE_SOURCE_DIR}/README.md
  ${CMAKE_SOURCE_DIR}/NEWS.md
  ${CMAKE_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(KALDORNS_TESTS AND TARGET test_e2e)
  add_dependencies(test_e2e mangen)
endif()

# The Debian package is built from debian/ (dpkg-buildpackage -us -uc -b);
# tests/package/ builds it and checks it with lintian.
