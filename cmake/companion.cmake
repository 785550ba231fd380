# A companion's program as it is installed. On Windows it is statically linked, as a
# plain Windows machine has no MinGW DLL, and lies beside midi2tvc.exe at the top of the
# build and of the zip (cmake/packaging.cmake); it needs no fixed base.
include_guard(GLOBAL)

function(tvc_install_companion target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT midi2tvc)
  else()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()
