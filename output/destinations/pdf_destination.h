// What the two destinations that make a PDF share (a PDF file, and a queue
// that takes a PDF job): the PDF printer opened with the port's options.
#pragma once
#include <string>
#include <string_view>

#include "output/pdf/pdf_printer.h"

// Null when the PDF cannot be made; the system's reason is kept for the
// port's message. A queue's job (forAQueue) is a file that never takes a name.
PdfPrinter *OpenPdfOf(const std::string &path, bool forAQueue = false);
bool WritePdfBytes(PdfPrinter *p, std::string_view bytes);
