# Telling the encoding of a text: uchardet guesses among the Cyrillic code pages.
pkg_check_modules(UCHARDET REQUIRED IMPORTED_TARGET uchardet)
target_link_libraries(pfbk_document PUBLIC PkgConfig::UCHARDET)
