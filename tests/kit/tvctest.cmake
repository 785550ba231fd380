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
