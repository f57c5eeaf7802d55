# The graphics surface: stroked fonts generated from the Hershey fonts at
# build time, PNG output through libpng for tests, and the presenters (kitty
# graphics and sixel in the terminal, an SDL2 window). Kitty pictures are
# sent deflated with zlib.

find_path(PFBK_HERSHEY_DIR rowmans.jhf
  PATHS /usr/share/hershey-fonts
  DOC "Directory of the Hershey .jhf fonts (Debian package hershey-fonts-data)"
  REQUIRED NO_DEFAULT_PATH)

add_executable(stroke_font_gen ${CMAKE_SOURCE_DIR}/scripts/stroke_font_gen.cpp)

set(PFBK_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/stroke_font_data.cpp)
set(PFBK_FONT_INPUTS rowmant rowmans greekc mathlow cyrilc_1 cyrillic)
list(TRANSFORM PFBK_FONT_INPUTS PREPEND ${PFBK_HERSHEY_DIR}/)
list(TRANSFORM PFBK_FONT_INPUTS APPEND .jhf)
add_custom_command(
  OUTPUT ${PFBK_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND stroke_font_gen ${PFBK_HERSHEY_DIR} ${PFBK_FONT_SOURCE}
  DEPENDS stroke_font_gen ${PFBK_FONT_INPUTS}
  COMMENT "Generating the stroked fonts from the Hershey fonts"
  VERBATIM)
target_sources(pfbk_ui PRIVATE ${PFBK_FONT_SOURCE})

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# SDL is opened at run time (ui/graphics/sdl_library.cpp); only its headers are
# needed here.
target_include_directories(pfbk_ui PUBLIC ${SDL2_INCLUDE_DIRS})
target_link_libraries(pfbk_ui PUBLIC ${CMAKE_DL_LIBS})
# zlib is opened when first needed (base/zlib_library.cpp): only its header
# is needed to build.
pkg_check_modules(GRAPHICS_ZLIB REQUIRED zlib)
target_compile_options(pfbk_base PUBLIC ${GRAPHICS_ZLIB_CFLAGS})

# Pictures of the surface as PNG files, for tests and tools; the program
# itself does not write PNG.
find_package(PNG REQUIRED)
add_library(pfbk_png STATIC ${CMAKE_SOURCE_DIR}/ui/graphics/png_file.cpp)
target_include_directories(pfbk_png PRIVATE ${CMAKE_BINARY_DIR}/layers/ui)
# The tests that read the kitty pictures back inflate them with zlib.
target_link_libraries(pfbk_png PUBLIC pfbk_ui PNG::PNG ${GRAPHICS_ZLIB_LINK_LIBRARIES})
