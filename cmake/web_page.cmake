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
  list(APPEND tvc_web_launchers -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
ExternalProject_Add(tvcsong_page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${PROJECT_BINARY_DIR}/web-page
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${tvc_emscripten_toolchain} -DCMAKE_BUILD_TYPE=Release ${tvc_web_launchers}
  # Its optimizer's JavaScript modules are Debian's.
  BUILD_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${CMAKE_COMMAND} --build <BINARY_DIR> --target tvcsong_html
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TVC_WEB_PAGE}
  USES_TERMINAL_BUILD ON)
