# End-to-end tests run the real binary in tmux; the tmux driver is compiled
# into each of them once the test targets exist.
function(pfbk_add_tmux_driver)
  file(GLOB PFBK_E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e_*_test.cpp)
  foreach(src ${PFBK_E2E_TESTS})
    get_filename_component(name ${src} NAME_WE)
    if(TARGET ${name})
      target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/tmux.cpp)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pfbk_add_tmux_driver)
