# Printing into a PDF: the printer model's sheets are drawn with cairo, in the
# DejaVu Sans Mono face found through fontconfig.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo fontconfig)
target_link_libraries(pfbk_core PUBLIC PkgConfig::CAIRO)
