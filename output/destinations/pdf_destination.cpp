// NAME.pdf: the sides drawn into that PDF from their Unicode lines, opened
// by the first side of a print and never when it is the text being printed
// or one of the program's own files; complete after every print command.
#include "output/destinations/pdf_destination.h"

#include <cerrno>
#include <cstdio>

#include "base/shown_argument.h"

#include "document/loaded_text.h"
#include "output/destinations/destination.h"
#include "output/job/print_options.h"
#include "output/job/printer_guard.h"
#include "session/operator.h"
#include "ui/dos/dos_names.h"

namespace {

// The file found at the PDF's name, whenever a new PDF is begun there: the
// text, one of the run's texts, the settings file or the page store.
bool ProtectedAtName(int fd) {
    return IsProtectedOpenFile(fd, Document.Path);
}

PdfPrinter *OpenWith(const std::string &path, bool forAQueue, PaperSize paper, DuplexMode duplex) {
    PdfPrinterOptions o;
    o.keptUnnamed = forAQueue;
    const PrintOptionsRec &options = PortShared.options;
    o.family = options.fontFamily;
    o.paper = paper;
    o.duplex = duplex;
    o.creepMm = options.creepMm;
    o.marks = options.marks;
    // The PDF is made at the first side of a print: the text is loaded.
    const std::string &typed = Document.TypedName;
    o.title = typed.substr(
        typed.find_last_of('/') == std::string::npos ? 0 : typed.find_last_of('/') + 1);
    if (o.title == "-") o.title.clear(); // standard input has no name
    o.language = Document.Language;
    o.ideographLanguage = Document.IdeographLanguage;
    o.tell = ActiveOperator().tell;
    o.warn = WarnOperator;
    o.isProtected = ProtectedAtName;
    // Where someone hears of it (without the screen), another run's PDF is
    // waited for, as a print waits for its printer; the screen's operator is
    // told the printer is not ready.
    o.waitForLock = o.tell != nullptr;
    o.abandon = WaitAbandoned;
    errno = 0;
    PdfPrinter *p = PdfPrinterOpen(path, o);
    if (!p) PortShared.lastError = errno;
    return p;
}

} // namespace

PdfPrinter *OpenPdfOf(const std::string &path) {
    return OpenWith(path, false, PaperInUse(PortShared.options), PortShared.options.duplex);
}

PdfPrinter *OpenPdfForJob(const std::string &path, PaperSize paper, DuplexMode duplex) {
    return OpenWith(path, true, paper, duplex);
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
    bool refusalSaid = false;
    unsigned long withoutFontBefore = 0; // in PDFs let go of
};

PdfState Pdf;

// Whether the PDF is a file the print must not overwrite: the text being
// printed, one of the run's texts, the settings file or the page store.
bool Forbidden() {
    return IsProtectedFile(Pdf.path, Document.Path);
}

// Said once without the screen; the port's report gives the reason.
void Refuse() {
    PortShared.lastError = EEXIST;
    if (!ActiveOperator().tell || Pdf.refusalSaid) return;
    Pdf.refusalSaid = true;
    ActiveOperator().tell("PDF " + ShownArgument(Pdf.path) +
                          " не будет записан: на его месте текст этого запуска или файл самой "
                          "программы");
}

void Open(const ParsedDestination &d) {
    Pdf = PdfState();
    Pdf.path = AbsolutePath(d.target);
    PdfPrinterClearLeftovers(Pdf.path);
    // Its libraries are opened while the text is read.
    PdfPrinterStartEarly();
}

bool WriteSide(const SheetSide &side) {
    // Opened by the first side of a print, like a file, once it is known
    // not to be one that must be kept.
    if (!Pdf.pdf && Forbidden()) {
        Refuse();
        return false;
    }
    if (!Pdf.pdf) Pdf.pdf = OpenPdfOf(Pdf.path);
    return Pdf.pdf && WritePdfSide(Pdf.pdf, side);
}

// The PDF is made whole at the end of every print command, so it can be
// read while the program runs.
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

const DestinationRec PdfDestination = {Open,
                                       RefusePdfBytes,
                                       DestinationNo,
                                       DestinationYes,
                                       SideTakenAtOnce,
                                       EndCommand,
                                       CompleteSoFar,
                                       DestinationNothingToDo,
                                       Close,
                                       TextChanged,
                                       DestinationNo,
                                       true,
                                       true,
                                       false,
                                       true,
                                       WriteSide,
                                       WithoutFont};
