// What the two destinations that make a PDF share (a PDF file, and a queue
// that takes a PDF job): the PDF printer opened with the port's options, fed
// with the sides' records; the stream of a printer language is none of theirs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "output/pdf/pdf_printer.h"

#include "output/job/print_options.h"

// Null when the PDF cannot be made; the system's reason is kept for the
// port's message. Drawn for the paper in use and the sides asked for.
PdfPrinter *OpenPdfOf(const std::string &path);
// A queue's job: a file that never takes a name, drawn for the paper and the
// sides the job carries.
PdfPrinter *OpenPdfForJob(const std::string &path, PaperSize paper, DuplexMode duplex);
bool WritePdfSide(PdfPrinter *p, const SheetSide &side);
// A PDF takes no printer stream: every side comes as its record.
bool RefusePdfBytes(std::string_view bytes, std::size_t &done);
