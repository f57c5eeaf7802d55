# Telling the encoding of a text: uchardet guesses among the Cyrillic code
# pages. It is opened with dlopen when a guess is needed
# (document/text_encoding.cpp): only its header is needed to build.
pkg_check_modules(UCHARDET REQUIRED uchardet)
target_compile_options(pfbk_document PUBLIC ${UCHARDET_CFLAGS})
