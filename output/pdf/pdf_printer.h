// A printer destination that is a PDF: the printer stream is read by the
// model of the printer and every sheet side it prints becomes one A4-landscape
// page of the PDF, with the characters where the printer would put them.
//
// The rendering runs in a child process fed through a socket, so the PDF is
// completed even when the program itself dies: at worst the sheet side that
// was being sent when it died is missing. The stream is handed over at each
// form feed (the end of a side).
//
// The file is created at open if it does not exist; an existing file is left
// as it was until the first side is printed. A run that prints nothing leaves
// no new file behind, and a PDF that could not be written completely goes
// back to what it was at the end of the last print command (or is removed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct PdfPrinter;

struct PdfPrinterOptions {
    bool twentyFourPin = false; // the stream is meant for a 24-pin printer
    bool duplex = true;         // viewers are asked to print on both sides
    bool reportErrors = false;  // why the PDF cannot be made goes to standard error
};

// Null when the file cannot be created or written, or the renderer cannot be
// started.
PdfPrinter *PdfPrinterOpen(const std::string &path, const PdfPrinterOptions &options = {});
// Takes bytes of the printer stream. False once the PDF cannot be written:
// the printer is not ready, and stays so. The renderer's health is asked at
// each hand-over (a form feed, or 64 KiB), so a failure shows there.
bool PdfPrinterWrite(PdfPrinter *p, const std::uint8_t *data, std::size_t size);
// A print command has ended: a side it left unfinished (stopped with Esc)
// comes out as the operator would take it from the printer, so that the next
// command starts on a fresh sheet. Nothing happens at the top of a sheet.
bool PdfPrinterEject(PdfPrinter *p);
// A print command has ended: the file is made a complete PDF of every side
// printed so far (later commands add theirs), and stays so while the program
// runs. Waits for it; false when it could not be written.
bool PdfPrinterComplete(PdfPrinter *p);
// Completes the PDF (a side without its form feed comes out as it stands) and
// frees p. False when the PDF is not complete and valid.
bool PdfPrinterClose(PdfPrinter *p);
