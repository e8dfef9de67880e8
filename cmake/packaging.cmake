# The sysop's side of the build: the manual page generator, the documents
# that `make install` puts beside the programs, and the Debian package.
#
# Man pages: docs/man/*.1 and *.5 are installed by the main CMakeLists.txt.
# kaldorns.ini.5 among them is generated from the settings key table by
# tools/mangen; `cmake --build BUILD --target man-pages` rewrites the
# checked-in page, and a test fails when the two differ.

add_executable(mangen ${CMAKE_SOURCE_DIR}/tools/mangen/main.cpp)
target_link_libraries(mangen PRIVATE kal_config)
add_custom_target(man-pages
  COMMAND mangen ${CMAKE_SOURCE_DIR}/docs/man/kaldorns.ini.5
  DEPENDS mangen
  COMMENT "Writing docs/man/kaldorns.ini.5 from the settings key table")

# The example settings (the editor's defaults) and the guide.
install(FILES
  ${CMAKE_SOURCE_DIR}/docs/kaldorns.ini.example
  ${CMAKE_SOURCE_DIR}/docs/sysop-guide.md
  ${CMAKE_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(KALDORNS_TESTS AND TARGET test_e2e)
  add_dependencies(test_e2e mangen)
endif()

# `cpack` in the build directory makes kaldorns_VERSION_ARCH.deb.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "kaldorns")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Kaldorns for Linux")
set(CPACK_PACKAGE_CONTACT "sysop <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "computer-run alien empire for the BBS door game TradeWars 2002")
set(CPACK_PACKAGE_DESCRIPTION
  "The Kaldorn Star Empire plants a computer-controlled alien empire into a\n TradeWars 2002 v2 universe and plays it against the human players once a\n day, from the board's nightly batch, by rewriting the game's data files\n while the game is closed. Programs: kaldinst (installer), kaldorns (daily\n engine), kaldrset (turn reset), kaldunin (uninstaller), kaldcfg (settings\n editor) and twverse (sample universes and inspection).")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_STRIP_FILES ON)
find_program(KALDORNS_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KALDORNS_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6")
endif()
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/" "/demo/")
include(CPack)
