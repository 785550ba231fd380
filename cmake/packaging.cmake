# The zip for Windows users: cmake --build build-win --target package makes
# build-win/midi2tvc-<version>-win32.zip, one folder ready to unpack and run: the five
# programs, README.txt, every page of docs/ as text and the example melody with its listing. Only
# the cross build packages.
if(WIN32)
  # The texts as a Windows user opens them with a double click: .txt with CR LF.
  set(zip_text ${PROJECT_BINARY_DIR}/zip)
  set(texts README.md=README.txt)
  file(GLOB pages RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
  foreach(page ${pages})
    string(REGEX REPLACE "\\.md$" ".txt" text ${page})
    list(APPEND texts ${page}=${text})
  endforeach()
  set(made)
  foreach(pair ${texts})
    string(REPLACE "=" ";" pair ${pair})
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${zip_text}/${to}
      COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/${from} -DTO=${zip_text}/${to}
              -P ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${from} ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake)
    list(APPEND made ${zip_text}/${to})
  endforeach()
  add_custom_target(zip_texts ALL DEPENDS ${made})
  install(FILES ${zip_text}/README.txt DESTINATION . COMPONENT midi2tvc)
  install(DIRECTORY ${zip_text}/docs/ DESTINATION docs COMPONENT midi2tvc)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/ode.mid ${PROJECT_SOURCE_DIR}/examples/ode.txt
          DESTINATION examples COMPONENT midi2tvc)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME midi2tvc)
  set(CPACK_PACKAGE_VENDOR midi2tvc)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turns MIDI files into TVC BASIC listings, and listings into sound and tape")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME midi2tvc-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)  # the debugging information stays in the build, for addr2line
  # The zip's component only: the test helpers' install rules stay out.
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};midi2tvc;/")
  include(CPack)
endif()
