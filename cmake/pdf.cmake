# Printing into a PDF: the sheet sides are written as PDF pages by the
# program itself, in the monospaced face that fontconfig finds and the faces
# it finds for what that one lacks, shaped and cut down to the glyphs used by
# HarfBuzz, right-to-left lines ordered by FriBidi; page contents and fonts
# are deflated with zlib. fontconfig, HarfBuzz and FriBidi are opened with
# dlopen when a PDF first needs them (output/pdf/font_files.cpp,
# font_face.cpp, bidi.cpp): only their headers are needed to build.
pkg_check_modules(PDF_FONT_LIBS REQUIRED fontconfig harfbuzz harfbuzz-subset fribidi)
target_include_directories(pfbk_output PUBLIC ${PDF_FONT_LIBS_INCLUDE_DIRS})
# zlib is opened the same way (base/zlib_library.cpp).
target_link_libraries(pfbk_output PUBLIC ${CMAKE_DL_LIBS})
# The PDF's renderer process deflates its pages on a few threads.
find_package(Threads REQUIRED)
target_link_libraries(pfbk_output PUBLIC Threads::Threads)
# The graphics Page View sets its pages in the same fonts, rasterised by
# FreeType, opened the same way when the view first draws type
# (output/page_view_type.cpp).
pkg_check_modules(VIEW_FREETYPE REQUIRED freetype2)
target_include_directories(pfbk_output PUBLIC ${VIEW_FREETYPE_INCLUDE_DIRS})
