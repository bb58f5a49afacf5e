# The desktop integration files, the manuals and the Debian package (`make package`).
# The programs and the desktop file install from their own directories; this adds the rest and
# describes the package. Included last from the top-level CMakeLists.txt.
if(KORRIN_CORE_ONLY)
    return()
endif()

include(GNUInstallDirs)
set(KORRIN_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KORRIN_APPSTREAM_ID example.korrin.korrinmusic)

# AppStream metadata, with the release taken from the project version.
configure_file(${KORRIN_PACKAGING_DIR}/${KORRIN_APPSTREAM_ID}.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/packaging/${KORRIN_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${KORRIN_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The melody file type (.kmus); dpkg's trigger of shared-mime-info updates the database.
install(FILES ${KORRIN_PACKAGING_DIR}/korrinmusic.mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME korrinmusic.xml)

# Icons in the hicolor theme; the 64-pixel one is the welcome window's picture (src/gui).
install(FILES ${KORRIN_PACKAGING_DIR}/icons/korrinmusic.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 256)
    install(FILES ${KORRIN_PACKAGING_DIR}/icons/korrinmusic-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME korrinmusic.png)
endforeach()

# Manual pages, compressed as Debian expects (-n keeps the result byte-identical between builds).
find_program(KORRIN_GZIP gzip REQUIRED)
set(korrin_manpages "")
foreach(page korrinmusic.1 korrinmusic-cli.1)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
    set(compressed ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${KORRIN_GZIP} -9n -c ${source} > ${compressed}
        DEPENDS ${source} VERBATIM)
    list(APPEND korrin_manpages ${compressed})
endforeach()
add_custom_target(korrin_manpages ALL DEPENDS ${korrin_manpages})
install(FILES ${korrin_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright and the changelog where Debian keeps them (a native package: changelog.gz).
set(korrin_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${korrin_changelog}
    COMMAND ${KORRIN_GZIP} -9n -c ${KORRIN_PACKAGING_DIR}/changelog > ${korrin_changelog}
    DEPENDS ${KORRIN_PACKAGING_DIR}/changelog VERBATIM)
add_custom_target(korrin_changelog ALL DEPENDS ${korrin_changelog})
install(FILES ${KORRIN_PACKAGING_DIR}/copyright ${korrin_changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korrinmusic)

# The user guide with its pictures, where korrinmusic(1) points.
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/docs/guide.en.md
    ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korrinmusic)
# (The package test checks that every picture the guide shows is in the package.)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korrinmusic/images OPTIONAL
    FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korrinmusic)
set(CPACK_PACKAGE_VENDOR "The KorrinMusic Project")
set(CPACK_PACKAGE_CONTACT "The KorrinMusic Project <hello@korrin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write a melody as text and hear it")
set(CPACK_PACKAGE_DESCRIPTION
    "KorrinMusic is a small editor for melodies written as text (a Japanese
desktop application). Type a music string such as 4O4CDEF G2G, or click it
together on a drawn piano keyboard, choose a tempo and a General MIDI
instrument, and play it on FluidSynth. It imports Standard MIDI Files track
by track.
.
korrinmusic-cli offers the same engine for scripts: parse, play, render to
WAV, export to MIDI and convert MIDI tracks.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://korrin.example/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries the programs link (Qt 6 widgets, libfluidsynth3,
# libsndfile1, libc...); the rest is what they load at run time: the synthesizer's sounds and a
# font with Japanese glyphs, without which the whole interface is drawn as empty boxes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Any General MIDI SoundFont or Japanese gothic font will do; the first of each is what apt
# picks when none is installed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fluid-soundfont-gm | timgm6mb-soundfont | sf2-soundfont-gm, fonts-ipafont-gothic | fonts-japanese-gothic, fonts-inconsolata, fonts-dejavu-core")
# Qt's own dialog buttons in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)

# Builds the package from this tree, runs lintian on it and checks it (see the script).
add_test(NAME packaging
    COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/package_test.sh ${PROJECT_BINARY_DIR}
            ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})
set_tests_properties(packaging PROPERTIES LABELS "packaging;package" TIMEOUT 300)
