// What the two destinations that make a PDF share (a PDF file, and a queue
// that takes a PDF job): the PDF printer opened with the port's options.
#pragma once
#include <string>
#include <string_view>

#include "output/pdf/pdf_printer.h"

// Null when the PDF cannot be made; the system's reason is kept for the
// port's message. A queue's job file (forAQueue) goes with the program if it dies.
PdfPrinter *OpenPdfOf(const std::string &path, bool forAQueue = false);
bool WritePdfBytes(PdfPrinter *p, std::string_view bytes);
