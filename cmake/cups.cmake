# Printer queues: jobs go to the CUPS scheduler through libcups, opened with
# dlopen when a queue is first used (output/destinations/cups_queue.cpp); only its header
# is needed to build.
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
target_include_directories(pfbk_output PUBLIC ${CUPS_INCLUDE_DIR})
target_link_libraries(pfbk_output PUBLIC ${CMAKE_DL_LIBS})
