# Printing into a PDF: the printer model's sheets are written as PDF pages by
# the program itself, in the monospaced face that fontconfig finds, cut down
# to the glyphs used by HarfBuzz's subsetter; page contents and fonts are
# deflated with zlib.
pkg_check_modules(PDF_LIBS REQUIRED IMPORTED_TARGET fontconfig zlib harfbuzz harfbuzz-subset)
target_link_libraries(pfbk_output PUBLIC PkgConfig::PDF_LIBS)
# The PDF's renderer process deflates its pages on a few threads.
find_package(Threads REQUIRED)
target_link_libraries(pfbk_output PUBLIC Threads::Threads)
