// NAME.pdf: the stream rendered into that PDF by the model of the printer,
// opened by the first write of a print and never when it is the text being
// printed or one of the program's own files; complete after every print
// command.
#include "output/destinations/pdf_destination.h"

#include <cerrno>

#include "document/loaded_text.h"
#include "output/destinations/destination.h"
#include "output/print_options.h"
#include "output/printer_guard.h"
#include "ui/dos/dos_names.h"

PdfPrinter *OpenPdfOf(const std::string &path, bool forAQueue) {
    PdfPrinterOptions o;
    o.keptUnnamed = forAQueue;
    o.family = PortShared.fontFamily;
    o.paper = PaperInUse();
    o.duplex = PrintOptions.duplex;
    o.reportErrors = PortShared.commandErrorsShown;
    errno = 0;
    PdfPrinter *p = PdfPrinterOpen(path, o);
    if (!p) PortShared.lastError = errno;
    return p;
}

bool WritePdfSide(PdfPrinter *p, const SheetSide &side) {
    if (PdfPrinterWriteSide(p, side)) return true;
    PortShared.lastError = PdfPrinterError(p); // a full disk, a file too large
    return false;
}

bool RefusePdfBytes(std::string_view, std::size_t &) {
    PortShared.lastError = EINVAL;
    return false;
}

namespace {

struct PdfState {
    std::string path; // absolute
    PdfPrinter *pdf = nullptr;
    unsigned long withoutFontBefore = 0; // in PDFs let go of
};

PdfState Pdf;

// Whether the PDF is a file the print must not overwrite: the text being
// printed, the settings file or the page store.
bool Forbidden() {
    return IsProtectedFile(Pdf.path, Document.Path);
}

void Open(const ParsedDestination &d) {
    Pdf = PdfState();
    Pdf.path = AbsolutePath(d.target);
    PdfPrinterClearLeftovers(Pdf.path);
}

bool WriteSide(const SheetSide &side) {
    // Opened by the first side of a print, like a file, once it is known
    // not to be one that must be kept.
    if (!Pdf.pdf && !Forbidden()) Pdf.pdf = OpenPdfOf(Pdf.path);
    return Pdf.pdf && WritePdfSide(Pdf.pdf, side);
}

// The PDF is made whole at the end of every command, so it can be read
// while the program runs.
bool EndCommand(bool) {
    if (!Pdf.pdf || PdfPrinterComplete(Pdf.pdf)) return true;
    PortShared.lastError = PdfPrinterError(Pdf.pdf);
    return false;
}

bool CompleteSoFar() {
    return !Pdf.pdf || PdfPrinterComplete(Pdf.pdf);
}

unsigned long WithoutFont() {
    return Pdf.withoutFontBefore + PdfPrinterCharactersWithoutFont(Pdf.pdf);
}

bool Close() {
    if (!Pdf.pdf) return true;
    Pdf.withoutFontBefore = WithoutFont();
    const bool ok = PdfPrinterClose(Pdf.pdf);
    Pdf.pdf = nullptr;
    return ok;
}

// A PDF left open by an earlier print may be the text loaded since: it is
// let go, and the next write refuses to open it.
void TextChanged() {
    if (Pdf.pdf && Forbidden()) Close();
}

} // namespace

const DestinationRec PdfDestination = {Open,           RefusePdfBytes,         DestinationNo,
                                       DestinationYes, SideTakenAtOnce,        EndCommand,
                                       CompleteSoFar,  DestinationNothingToDo, Close,
                                       TextChanged,    DestinationNo,          WriteSide,
                                       WithoutFont};
