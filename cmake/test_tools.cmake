# What the tests need, required once the tests are asked for: each missing piece stops
# the configure and names the Debian package that brings it (bash scripts/test.sh
# installs them all).
set(tvc_missing "")
macro(tvc_need found package what)
  if(NOT ${found})
    string(APPEND tvc_missing "\n  ${what}: apt-get install ${package}")
  endif()
endmacro()

find_package(GTest)
tvc_need(GTest_FOUND libgtest-dev "GoogleTest")
find_program(TVC_VALGRIND valgrind)
tvc_need(TVC_VALGRIND valgrind "valgrind")
find_program(TVC_ABC2MIDI abc2midi)
tvc_need(TVC_ABC2MIDI abcmidi "abc2midi")
# The system's python3, which has mido (python3-mido); a python3 earlier on PATH may not.
find_program(TVC_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
tvc_need(TVC_SYSTEM_PYTHON python3 "/usr/bin/python3")
if(TVC_SYSTEM_PYTHON)
  execute_process(COMMAND ${TVC_SYSTEM_PYTHON} -c "import mido" RESULT_VARIABLE tvc_mido OUTPUT_QUIET ERROR_QUIET)
  if(tvc_mido EQUAL 0)
    set(TVC_MIDO ON)
  endif()
  tvc_need(TVC_MIDO python3-mido "mido for /usr/bin/python3")
endif()

if(NOT tvc_missing STREQUAL "")
  message(FATAL_ERROR "The tests (BUILD_TESTING=ON) need what is missing here:${tvc_missing}\n"
                      "or configure without tests: cmake --preset default")
endif()
include(GoogleTest)
