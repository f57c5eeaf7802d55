# Fuzz targets. Each fuzz/NAME_fuzz.cpp also builds, with any compiler, as a
# plain program that replays its saved corpus fuzz/corpus/NAME/ in CTest;
# with PFBK_FUZZ (clang only) the real libFuzzer programs NAME_fuzz are
# built as well (scripts/fuzz.sh runs them).
option(PFBK_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(PFBK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PFBK_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage instrumentation for everything the targets reach.
  foreach(lib ${PFBK_LAYER_LIBRARIES})
    target_compile_options(${lib} PUBLIC -fsanitize=fuzzer-no-link)
  endforeach()
endif()
enable_testing()
add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
