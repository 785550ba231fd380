# The zip for Windows users: cmake --build build-win --target package
# makes build-win/midi2tvc-<version>-win32.zip with midi2tvc.exe, README.md and
# examples/ in one folder, ready to unpack and run. Only the cross build packages.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME midi2tvc)
  set(CPACK_PACKAGE_VENDOR midi2tvc)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns a one-voice MIDI melody into a TVC BASIC listing")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME midi2tvc-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The midi2tvc component only: the companions' install rules stay out of the zip.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};midi2tvc;/")
  include(CPack)
endif()
