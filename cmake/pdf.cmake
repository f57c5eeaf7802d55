# Printing into a PDF: the printer model's sheets are written as PDF pages by
# the program itself, in the monospaced face that fontconfig finds, cut down
# to the glyphs used by HarfBuzz's subsetter; page contents and fonts are
# deflated with zlib. fontconfig and HarfBuzz are opened with dlopen when a
# PDF is first made (output/pdf/font_files.cpp, font_face.cpp): only their
# headers are needed to build.
pkg_check_modules(PDF_FONT_LIBS REQUIRED fontconfig harfbuzz harfbuzz-subset)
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
