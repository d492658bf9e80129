# The Windows download: tavrin710.exe and the note on the drivers and the library to install
# beside it, as build-win/tavrin710-<version>-windows.zip.
set(zip_dir ${CMAKE_BINARY_DIR}/zip)
set(TAV_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/tavrin710-${PROJECT_VERSION}-windows.zip)
set(zip_note ${PROJECT_SOURCE_DIR}/packaging/README-Windows.txt)
add_custom_command(
  OUTPUT ${TAV_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tavrin710> ${zip_note} ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_dir} ${CMAKE_COMMAND} -E tar cf ${TAV_WINDOWS_ZIP}
          --format=zip tavrin710.exe README-Windows.txt
  DEPENDS tavrin710 ${zip_note}
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${TAV_WINDOWS_ZIP})
