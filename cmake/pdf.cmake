# Printing into a PDF: the printer model's sheets are written as PDF pages by
# the program itself, in the DejaVu Sans Mono face that fontconfig finds,
# embedded as a subset; page contents and fonts are deflated with zlib.
pkg_check_modules(PDF_LIBS REQUIRED IMPORTED_TARGET fontconfig zlib)
target_link_libraries(pfbk_output PUBLIC PkgConfig::PDF_LIBS)
