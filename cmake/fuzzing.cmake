# Fuzz targets, declared one way for every reader and writer:
#
#   tvc_fuzz_target(NAME SOURCES file... LIBRARIES target... CORPUS dir... [MAX_LEN n])
#
# In the fuzz build (TVC_FUZZ, the fuzz preset: clang) NAME is a libFuzzer binary in
# fuzzers/, built with -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
# over libraries instrumented the same way, and listed in fuzzers/targets.txt for
# fuzz/run.sh. In a test build NAME_replay runs the same checks on the seed corpus
# without libFuzzer, as the test fuzz.NAME (without its fuzz_ prefix), so that every suite keeps the seeds passing.
if(TVC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (apt-get install clang): cmake --preset fuzz")
  endif()
  # Everything the fuzzers link is instrumented for coverage and checked the same way.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
  file(WRITE ${PROJECT_BINARY_DIR}/fuzzers/targets.txt "")
endif()

function(tvc_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MAX_LEN" "SOURCES;LIBRARIES;CORPUS")
  if(NOT arg_MAX_LEN)
    set(arg_MAX_LEN 4096)
  endif()
  if(TVC_FUZZ)
    add_executable(${name} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
    add_dependencies(fuzzers ${name})
    list(JOIN arg_CORPUS " " corpus)
    file(APPEND ${PROJECT_BINARY_DIR}/fuzzers/targets.txt "${name} ${arg_MAX_LEN} ${corpus}\n")
  elseif(BUILD_TESTING)
    add_executable(${name}_replay ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${arg_LIBRARIES})
    string(REGEX REPLACE "^fuzz_" "" short ${name})
    add_test(NAME fuzz.${short} COMMAND ${name}_replay ${arg_CORPUS})
  endif()
endfunction()
