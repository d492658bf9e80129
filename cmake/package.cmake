# Install rules and the Debian package (cpack -G DEB in a Release tree: the release preset).
# Only the program and what a desktop needs to show and reach it; no test, fuzzer or benchmark.
include(GNUInstallDirs)

install(TARGETS tavrin710 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tavrin710.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The page's own icon, as SVG and as the PNG sizes menus and panels ask for, rendered here so
# that the repository keeps one drawing.
find_program(TAV_RSVG_CONVERT rsvg-convert REQUIRED)  # Debian: librsvg2-bin
set(icon_svg ${PROJECT_SOURCE_DIR}/web/icon.svg)
set(icon_dir ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_pngs)
foreach(size 16 32 48 64 128 256)
  set(png ${icon_dir}/${size}x${size}/apps/tavrin710.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}/${size}x${size}/apps
    COMMAND ${TAV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg}
    VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_target(tav_icons DEPENDS ${icon_pngs})
# The run command builds the program alone; the package needs the icons beside it.
add_dependencies(tavrin710 tav_icons)
install(DIRECTORY ${icon_dir} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME tavrin710.svg)

# udev reads /usr/lib/udev/rules.d, not lib/<multiarch>: the path is fixed, not LIBDIR.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/70-tavrin710-ft4222.rules
        DESTINATION lib/udev/rules.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin710)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "710 Tavrin2 maintainers <maintainers@users.noreply.c-seed-922e5848.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control program for the Yaesu FT-710 transceiver")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "710 Tavrin2 talks CAT to a Yaesu FT-710 over its USB serial port, streams the\n"
       "radio's spectrum scope through an FT4222 USB bridge and serves a control page on\n"
       "127.0.0.1, which it opens in a browser window. Hamlib programs share the radio\n"
       "through its rigctl server. A demonstration mode simulates the radio.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
# Libraries from what the binary links (dpkg-shlibdeps); the page needs a browser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium | firefox-esr | www-browser, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libhamlib-utils")
include(CPack)
