// A printer destination that is a PDF: every sheet side the print run hands
// it becomes one landscape page of the PDF, drawn from the side's Unicode
// lines (see the sheet renderer).
//
// The rendering runs in a child process fed through a socket, so the PDF is
// completed even when the program itself dies: at worst the sheet side that
// was being sent when it died is missing. Each side is handed over whole.
// The renderer ends when its input does (the program ended or died), and at
// the latest a few seconds after the program.
//
// Nothing is half-made: a new PDF is written as a file without a name in
// the PDF's directory (where the file system has none of those, a hidden
// name that the next start removes), which takes the PDF's name, in place
// of the PDF there, only once its first revision is complete and on disk.
// Each later revision is appended to a copy of the file, which takes the
// name in the same way: whatever dies when, the name holds a whole PDF. The
// name is locked while the printer is open, so that two runs never write
// one PDF. Before each print command the PDF is checked at its name: moved,
// removed, emptied or changed by anyone else, the command starts a new PDF
// there and leaves the old file alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "output/job/print_options.h"
#include "output/job/sheet_side.h"

struct PdfPrinter;

struct PdfPrinterOptions {
    PaperSize paper = PaperSize::A4;
    DuplexMode duplex = DuplexMode::Short; // how viewers are asked to print, and backs drawn
    double creepMm = 0;
    bool marks = false;
    std::string title, language;   // of the text printed first into the PDF
    std::string ideographLanguage; // its ideographs' (LoadedText's), for their forms
    // Who hears why the PDF cannot be made (UTF-8, one line); nullptr: nobody.
    void (*tell)(const std::string &utf8) = nullptr;
    // Who hears what the renderer has to say that is no failure of the PDF
    // (a family that is not installed, characters no font has); nullptr: nobody.
    void (*warn)(const std::string &utf8) = nullptr;
    // Whether an open file is one the PDF must never replace.
    bool (*isProtected)(int fd) = nullptr;
    // Another run writing the PDF is waited for (told), a tenth of a second
    // at a time until abandon says to give up; else the PDF is not ready
    // (EWOULDBLOCK).
    bool waitForLock = false;
    bool (*abandon)() = nullptr;
    // A queue's job: the file never takes a name, so nothing of it outlives
    // the program; PdfPrinterCloseToFd hands it over.
    bool keptUnnamed = false;
    // The monospaced family the lines are set in ("" for DejaVu Sans Mono);
    // one that is not installed is said, with the family used instead.
    std::string family;
};

// Null when the file cannot be created or written, or the renderer cannot be
// started (errno tells why).
PdfPrinter *PdfPrinterOpen(const std::string &path, const PdfPrinterOptions &options = {});
// Takes one sheet side. False once the PDF cannot be written: the printer is
// not ready, and stays so for the print command. The renderer's health is
// asked at each hand-over, so a failure shows there.
bool PdfPrinterWriteSide(PdfPrinter *p, const SheetSide &side);
// A print command has ended: the file is made a complete PDF of every side
// printed so far, in whole sheets (later commands add theirs), and stays so
// while the program runs. Waits for it; false when it could not be written.
bool PdfPrinterComplete(PdfPrinter *p);
// The system's reason (an errno) why the PDF could not be written, 0 when
// there is none (no font, a renderer that died: said on standard error).
int PdfPrinterError(const PdfPrinter *p);
// The characters no installed font has, drawn as a stand-in in the sides
// completed so far (since the PDF was opened).
unsigned long PdfPrinterCharactersWithoutFont(const PdfPrinter *p);
// Completes the PDF (a side without its form feed comes out as it stands) and
// frees p. False when the PDF is not complete and valid.
bool PdfPrinterClose(PdfPrinter *p);
// The same, giving a descriptor of the complete file (the caller closes it;
// /proc/self/fd/N opens it for reading), or -1 when it is not complete.
int PdfPrinterCloseToFd(PdfPrinter *p);
// Starts the renderer of the next PDF now, before its file is known, so that
// it opens the libraries while the text is read; the next PdfPrinterOpen
// looks the face up in the answer kept from an earlier run and hands it its
// job with it. Nothing happens when one is waiting
// already or none can be started (the open starts one then).
void PdfPrinterStartEarly();
// Ends a renderer started early that has had no job, and waits for it.
void PdfPrinterDropEarly();
// At start-up: removes what runs that died left beside the PDF at path
// (the hidden files of a file system without unnamed files).
void PdfPrinterClearLeftovers(const std::string &path);
// Seam for tests: new PDFs are made as on a file system without unnamed
// files, under their hidden names.
void PdfPrinterUseHiddenNames(bool hidden);
