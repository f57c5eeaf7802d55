// How the sheets are to be printed, as the command line asked: the paper,
// how the sheet is turned for its back side, the booklets, and the options a
// CUPS job carries; nothing of one printer language (ESC/P's set-up is
// output/escp/printer_model.h). Part of the run's options, handed to the port
// when it opens; the destinations and the PDF read them there.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/page_counts.h"

enum class PaperSize : std::uint8_t { A4, Letter, A5, Legal };
// Short: both sides, turned on the short edge (a booklet's own way); Long:
// both sides, turned on the long edge, so every back side is drawn turned
// 180°; None: one side only; Manual: a printer that prints one side, the
// fronts of every sheet first, then the stack turned over by the operator
// and put in again for the backs, drawn as for Short.
enum class DuplexMode : std::uint8_t { Short, Long, None, Manual };
struct PrintOptionsRec {
    PaperSize paper = PaperSize::A4;
    bool paperGiven = false; // --paper= named it; else the system's paper setting
    DuplexMode duplex = DuplexMode::Short;
    bool duplexGiven = false; // --duplex= named it; else a queue's saved sides count
    // --cups-option=NAME=VALUE, in the order given, as lp -o takes them.
    std::vector<std::pair<std::string, std::string>> cupsOptions;
    // Where the program draws the sheets (a PDF, a queue's job): the paper's
    // thickness in mm, by which each sheet's pages move toward the fold for
    // every sheet outside it (--creep=; 0 none), and fold marks (--marks).
    double creepMm = 0;
    bool marks = false;
    // Pages of one booklet of " Печать тетрадками " and --print=booklets: a
    // multiple of 4 from 4 to 200 (--booklet-pages=N), or, with bookletAuto,
    // as even booklets of at most 40 pages as fill whole sheets.
    std::uint8_t bookletPages = 40;
    bool bookletAuto = false;
    // --font=FAMILY: the monospaced fontconfig family of the PDF and of a
    // queue's PDF job ("" for DejaVu Sans Mono).
    std::string fontFamily;
};

// The sheet the booklet is printed on: the one --paper= named; else the
// system's paper setting as Debian's programs read it (PAPERSIZE, then the
// file PAPERCONF names or /etc/papersize); else A4.
PaperSize PaperInUse(const PrintOptionsRec &options);
// The system's paper setting when it names a paper the program has no sheet
// for (A4 is printed instead); "" when it names none or one the program takes.
std::string SystemPaperNotTaken(const PrintOptionsRec &options);
// a4, a5, letter or legal in any case, or the names IPP gives them
// (iso_a4_210x297mm, na_letter_8.5x11in, ...); false for any other name.
bool PaperFromName(std::string_view name, PaperSize &paper);
// The paper as CUPS's media names it: A4, A5, Letter, Legal.
const char *PaperName(PaperSize paper);
// The sides a job carries for a mode: one-sided for None and Manual (each
// of its two jobs prints one side), else two-sided on the edge it turns.
const char *CupsSidesName(DuplexMode d);
// one-sided, two-sided-short-edge or two-sided-long-edge; false for others.
bool DuplexFromCupsSides(std::string_view sides, DuplexMode &d);
// A booklet's pages as --booklet-pages= takes them: a multiple of 4 from 4
// to 200, or auto. False for anything else, options unchanged.
bool BookletPagesFromText(std::string_view text, PrintOptionsRec &options);
// The paper's thickness for --creep=: millimetres from 0 to 1, with a point
// or a comma ("0.1", "0,1"). False for anything else, options unchanged.
bool CreepFromText(std::string_view text, PrintOptionsRec &options);
// The same as the two take them: "auto" or the number, "0.1".
std::string BookletPagesText(const PrintOptionsRec &options);
std::string CreepText(const PrintOptionsRec &options);
// The booklets the options ask for.
inline BookletSize BookletSizeOf(const PrintOptionsRec &options) {
    return BookletSize{options.bookletPages, options.bookletAuto};
}
