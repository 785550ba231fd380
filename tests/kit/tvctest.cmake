# Registering a test executable once per platform. gtest_discover_tests keeps one value
# per property, so each registration's environment is set on its discovered tests
# afterwards, when ctest reads them:
#   gtest_discover_tests(t TEST_PREFIX linux.tvcplay. TEST_LIST linux_tvcplay)
#   tvctest_environment(linux_tvcplay TVCPLAY_PROGRAM=$<TARGET_FILE:tvcplay>)
include_guard(GLOBAL)

function(tvctest_environment tests)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${tests}_environment.cmake)
  file(GENERATE OUTPUT ${file} CONTENT
       "if(DEFINED ${tests})\n  set_tests_properties(\${${tests}} PROPERTIES ENVIRONMENT \"${ARGN}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# The wine. registrations, given a cross build that holds the five .exe files and
# tests/win32/caller.exe (scripts/test-windows.sh makes one and runs them). Wine maps
# the Unicode names of Windows to UTF-8 names only in a UTF-8 locale.
set(MIDI2TVC_WIN32_BUILD "" CACHE PATH "Cross build with the five .exe files and tests/win32/caller.exe, for the wine. tests")

# The environment of a registration's tests against the .exe files under Wine: every
# program named by NAME_PROGRAM, NAME_LAUNCHER and NAME_PLATFORM, the companions' console
# text in Windows' text mode (NAME_NEWLINE), the caller, the prefix for the runs that
# drop root's rights (NAME_NOBODY_ENVIRONMENT), and the extra words given.
function(tvctest_wine_environment tests)
  set(build ${MIDI2TVC_WIN32_BUILD})
  set(words WINEDEBUG=-all WINEPREFIX=${build}/wine LC_ALL=C.UTF-8 MIDI2TVC_CALLER=${build}/tests/win32/caller.exe)
  foreach(program midi2tvc tvcmelody tvcplay tvccas tvcsong)
    string(TOUPPER ${program} name)
    list(APPEND words ${name}_PROGRAM=${build}/${program}.exe ${name}_LAUNCHER=wine ${name}_PLATFORM=win32
         ${name}_NOBODY_ENVIRONMENT=WINEPREFIX=${build}/wine-nobody)
    if(NOT program STREQUAL midi2tvc)
      list(APPEND words ${name}_NEWLINE=crlf)
    endif()
  endforeach()
  tvctest_environment(${tests} ${words} ${ARGN})
endfunction()
