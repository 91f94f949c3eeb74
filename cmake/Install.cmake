# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it:
# both programs, the translations, the icon, the desktop entry, the AppStream metainfo, the
# manual pages, the bash completion, the Python module, and the package's copyright and
# changelog.
include(GNUInstallDirs)

set(PELLVANE_APP_ID com.pellvane.PhotoValidator)
set(PELLVANE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(PELLVANE_INSTALL_LANGDIR ${CMAKE_INSTALL_DATADIR}/pellvane/Lang)

install(TARGETS pellvane-validate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

find_program(PELLVANE_SCDOC scdoc)
find_program(PELLVANE_RSVG_CONVERT rsvg-convert)

# The options of pellvane-validate's manual page and its bash completion are written by the
# built program from its option table (cmake/FillOptions.cmake), so that they list what --help
# lists.
function(pellvane_fill_options format template output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:pellvane-validate> -DFORMAT=${format}
      -DTEMPLATE=${template} -DOUTPUT=${output} -DPROJECT_VERSION=${PROJECT_VERSION}
      -P ${PROJECT_SOURCE_DIR}/cmake/FillOptions.cmake
    DEPENDS pellvane-validate ${template} ${PROJECT_SOURCE_DIR}/cmake/FillOptions.cmake
    COMMENT "Writing the options of pellvane-validate into ${output}"
    VERBATIM)
endfunction()

# Manual pages: scdoc sources with the version filled in, built
# with the rest and compressed as Debian ships them.
function(pellvane_man_page name)
  set(source ${PELLVANE_PACKAGING_DIR}/man/${name}.1.scd)
  set(configured ${CMAKE_BINARY_DIR}/man/${name}.1.scd)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1.gz)
  if(name STREQUAL pellvane-validate)
    pellvane_fill_options(man ${source} ${configured})
  else()
    configure_file(${source} ${configured} @ONLY)
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND sh -c [["$1" < "$2" | gzip -9n > "$3"]] sh ${PELLVANE_SCDOC} ${configured} ${page}
    DEPENDS ${configured}
    COMMENT "Writing the manual page ${name}(1)"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY PELLVANE_MAN_PAGES ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

if(PELLVANE_SCDOC)
  pellvane_man_page(pellvane-validate)
  if(TARGET pellvane-validator)
    pellvane_man_page(pellvane-validator)
  endif()
  get_property(pages GLOBAL PROPERTY PELLVANE_MAN_PAGES)
  add_custom_target(pellvane_man ALL DEPENDS ${pages})
else()
  message(WARNING "scdoc not found: the manual pages are neither built nor installed")
endif()

set(PELLVANE_COMPLETION ${CMAKE_BINARY_DIR}/completion/pellvane-validate)
pellvane_fill_options(bash ${PELLVANE_PACKAGING_DIR}/completion/pellvane-validate.bash.in ${PELLVANE_COMPLETION})
add_custom_target(pellvane_completion ALL DEPENDS ${PELLVANE_COMPLETION})
install(FILES ${PELLVANE_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(TARGET pellvane-validator)
  install(TARGETS pellvane-validator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/Lang/ DESTINATION ${PELLVANE_INSTALL_LANGDIR})
  # The program finds the installed translations relative to its own folder, so that the
  # installed tree works wherever the prefix puts it.
  file(RELATIVE_PATH lang_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/pellvane/Lang)
  target_compile_definitions(pellvane_shell PRIVATE PELLVANE_INSTALLED_LANG_FOLDER="${lang_from_bin}")

  install(FILES ${PELLVANE_PACKAGING_DIR}/${PELLVANE_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${PELLVANE_PACKAGING_DIR}/${PELLVANE_APP_ID}.metainfo.xml
    ${CMAKE_BINARY_DIR}/${PELLVANE_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${PELLVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon: the SVG for any size, and PNGs rendered from it for the sizes menus ask for.
  set(icon_source ${PROJECT_SOURCE_DIR}/resources/ICON.svg)
  set(icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${icon_source} DESTINATION ${icon_root}/scalable/apps RENAME ${PELLVANE_APP_ID}.svg)
  if(PELLVANE_RSVG_CONVERT)
    set(icons)
    foreach(size 16 22 24 32 48 64 128 256)
      set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${PELLVANE_APP_ID}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${PELLVANE_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_source}
        DEPENDS ${icon_source}
        COMMENT "Rendering the ${size}x${size} icon")
      install(FILES ${png} DESTINATION ${icon_root}/${size}x${size}/apps)
      list(APPEND icons ${png})
    endforeach()
    add_custom_target(pellvane_icons ALL DEPENDS ${icons})
  else()
    message(WARNING "rsvg-convert not found: only the SVG icon is installed")
  endif()
endif()

# The Python package pellvane where Debian's python3 looks for the modules of packages: the
# compiled part, built for that interpreter, and the pure-Python files beside it.
if(TARGET pellvane_python)
  set(PELLVANE_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
    "Where the Python package pellvane is installed, relative to the prefix")
  install(TARGETS pellvane_python LIBRARY DESTINATION ${PELLVANE_PYTHON_INSTALL_DIR}/pellvane)
  file(GLOB PELLVANE_PYTHON_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/python/pellvane/*.py
    ${PROJECT_SOURCE_DIR}/src/python/pellvane/*.pyi ${PROJECT_SOURCE_DIR}/src/python/pellvane/py.typed)
  install(FILES ${PELLVANE_PYTHON_SOURCES} DESTINATION ${PELLVANE_PYTHON_INSTALL_DIR}/pellvane)
endif()

# The Debian package: the same installation under /usr, with its dependencies read from the
# libraries the programs link.
set(PELLVANE_PACKAGE_NAME pellvane-photo-validator)
set(CPACK_PACKAGE_NAME ${PELLVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Pellvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tells whether a JPEG photo is an original from a camera")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.pellvane.com)
set(PELLVANE_PACKAGE_MAINTAINER "Pellvane Photo Validator developers <packages@pellvane.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PELLVANE_PACKAGE_MAINTAINER})
# The package's long description; its first line is the summary above.
set(CPACK_PACKAGE_DESCRIPTION
  "Pellvane Photo Validator decodes a JPEG picture, reads its metadata, runs
forensic tests on what it finds and rates the file from class 1 (processed)
to class 5 (original). The package holds the desktop program
pellvane-validator, the command line pellvane-validate and the Python
module pellvane.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libssl3 is loaded when a report is written rather than linked, so the shared-library scan cannot
# see it; the exemplar library's SQLite is named as well, so that the package says what it holds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3, libsqlite3-0")
# Reports printed to PDF, Qt's own dialogs in German and Chinese, and the Chinese interface's
# glyphs: the programs work without them, with reports in HTML only and dialogs in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium, qt6-translations-l10n, fonts-noto-cjk")
if(TARGET pellvane_python)
  # The compiled module is built for one Python version.
  set(python_version ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
  math(EXPR python_next_minor "${Python3_VERSION_MINOR} + 1")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
    ", python3 (>= ${python_version}~), python3 (<< ${Python3_VERSION_MAJOR}.${python_next_minor})")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-pandas")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

# The package's documentation folder: the copyright in Debian's machine-readable format, its
# licence text taken from LICENSE, and the changelog, compressed as Debian ships it.
set(PELLVANE_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${PELLVANE_PACKAGE_NAME})
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(FIND "${license_text}" "Permission is hereby granted" license_start)
string(SUBSTRING "${license_text}" ${license_start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
set(PELLVANE_LICENSE_PARAGRAPHS " ${license_text}")
configure_file(${PELLVANE_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${PELLVANE_PACKAGING_DIR}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND sh -c [[gzip -9n < "$1" > "$2"]] sh ${CMAKE_BINARY_DIR}/packaging/changelog
    ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(pellvane_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${PELLVANE_PACKAGE_DOCDIR})

include(CPack)

# The default trust lists of the Content Credentials verifier (resources/c2pa-trust/README.md):
# installed beside the translations and found relative to the program's folder; a program run
# from the build tree reads them from the source tree.
set(PELLVANE_C2PA_TRUST_DIR ${PROJECT_SOURCE_DIR}/resources/c2pa-trust)
install(DIRECTORY ${PELLVANE_C2PA_TRUST_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pellvane/c2pa-trust)
file(RELATIVE_PATH c2pa_trust_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_DATADIR}/pellvane/c2pa-trust)
target_compile_definitions(pellvane_provenance PRIVATE
  PELLVANE_INSTALLED_C2PA_TRUST_FOLDER="${c2pa_trust_from_bin}"
  PELLVANE_BUILD_C2PA_TRUST_FOLDER="${PELLVANE_C2PA_TRUST_DIR}")
