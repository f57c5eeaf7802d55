# Printer queues: jobs go to the CUPS scheduler through libcups, which has no
# pkg-config file in Debian 12.
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
find_library(CUPS_LIBRARY cups REQUIRED)
target_include_directories(pfbk_core PUBLIC ${CUPS_INCLUDE_DIR})
target_link_libraries(pfbk_core PUBLIC ${CUPS_LIBRARY})
