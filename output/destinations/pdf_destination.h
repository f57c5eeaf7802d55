// What the two destinations that make a PDF share (a PDF file, and a queue
// that takes a PDF job): the PDF printer opened with the port's options, fed
// with the sides' records; the stream of a printer language is none of theirs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "output/pdf/pdf_printer.h"

// Null when the PDF cannot be made; the system's reason is kept for the
// port's message. A queue's job (forAQueue) is a file that never takes a name.
PdfPrinter *OpenPdfOf(const std::string &path, bool forAQueue = false);
bool WritePdfSide(PdfPrinter *p, const SheetSide &side);
// A PDF takes no printer stream: every side comes as its record.
bool RefusePdfBytes(std::string_view bytes, std::size_t &done);
