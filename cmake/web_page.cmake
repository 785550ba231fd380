# tvcsong.html from a native or Windows build: the web preset's build, made as a part of
# this one in web-page/, so that the tests, the install and the zip have the page. It
# needs emscripten (Debian's em++); TVC_WEB turns it on (the dev and windows presets do).
include(ExternalProject)

set(tvc_emscripten_toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
find_program(TVC_EMXX em++)
if(NOT TVC_EMXX OR NOT EXISTS ${tvc_emscripten_toolchain})
  message(FATAL_ERROR "tvcsong.html (TVC_WEB=ON) needs emscripten: apt-get install emscripten\n"
                      "or configure with -DTVC_WEB=OFF")
endif()

set(TVC_WEB_PAGE ${PROJECT_BINARY_DIR}/web-page/tvcsong.html)
set(tvc_web_launchers)
if(CMAKE_CXX_COMPILER_LAUNCHER)
  list(APPEND tvc_web_launchers -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
                                -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
# Only the page; under make, with the jobs of this build.
if(CMAKE_GENERATOR MATCHES "Make")
  set(tvc_web_build $(MAKE) tvcsong_html)
else()
  set(tvc_web_build ${CMAKE_COMMAND} --build <BINARY_DIR> --target tvcsong_html)
endif()
ExternalProject_Add(tvcsong_page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/web-page
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${tvc_emscripten_toolchain} -DCMAKE_BUILD_TYPE=Release ${tvc_web_launchers}
  BUILD_COMMAND ${tvc_web_build}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TVC_WEB_PAGE}
  USES_TERMINAL_BUILD ON)

# Beside the programs: in the zip's folder on Windows, in share/midi2tvc/ elsewhere.
if(WIN32)
  install(FILES ${TVC_WEB_PAGE} DESTINATION . COMPONENT midi2tvc)
else()
  install(FILES ${TVC_WEB_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/midi2tvc)
endif()

# The page in headless Chromium, opened from disk, against the native tvcsong; and in
# Firefox. Their driver, puppeteer-core, comes from npm: scripts/test.sh runs npm ci in
# web/tests.
if(BUILD_TESTING)
  find_program(TVC_NODE node)
  tvc_need(TVC_NODE nodejs "node")
  find_program(TVC_CHROMIUM chromium PATHS /usr/bin NO_DEFAULT_PATH)
  tvc_need(TVC_CHROMIUM chromium "Debian's /usr/bin/chromium")
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/web/tests/node_modules/puppeteer-core/package.json)
    string(APPEND tvc_missing "\n  puppeteer-core: (cd web/tests && npm ci)")
  endif()
  if(NOT tvc_missing STREQUAL "")
    message(FATAL_ERROR "The page's tests need what is missing here:${tvc_missing}")
  endif()
  set(tvc_page_test ${TVC_NODE} ${PROJECT_SOURCE_DIR}/web/tests/page_test.mjs --page ${TVC_WEB_PAGE}
      --tvcsong $<TARGET_FILE:tvcsong> --python ${TVC_SYSTEM_PYTHON}
      --midi-tool ${PROJECT_SOURCE_DIR}/tvcmelody/tests/midi_tool.py --abc2midi ${TVC_ABC2MIDI})
  add_test(NAME browser.tvcsong.chromium COMMAND ${tvc_page_test} --browser chromium)
  set_tests_properties(browser.tvcsong.chromium PROPERTIES TIMEOUT 600)
  find_program(TVC_FIREFOX firefox-esr PATHS /usr/bin NO_DEFAULT_PATH)
  if(TVC_FIREFOX)
    add_test(NAME browser.tvcsong.firefox COMMAND ${tvc_page_test} --browser firefox)
    set_tests_properties(browser.tvcsong.firefox PROPERTIES TIMEOUT 600)
  endif()
endif()
