// What the PDF printer's files share: its record, the messages between the
// program and its renderer process, and the PDF file kept whole at its name
// across print commands.
#pragma once
#include <sched.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "output/pdf/font_files.h"
#include "output/pdf/pdf_printer.h"

struct PdfPrinter {
    PdfPrinterOptions options;
    std::string path;
    pid_t renderer = -1;
    int socket = -1;
    // The file being written (or the device), kept to put it back at its
    // last complete revision when the renderer dies.
    int fd = -1;
    int dir = -1; // the PDF's directory, for a file (-1 for a device or a pipe)
    // The lock on what held the name before this program's file took it
    // (the file there, or the directory where there was none); -1 once
    // the file at the name is ours, whose own descriptor holds the lock.
    int lockFd = -1;
    std::string lockName; // the mark beside the name that lockFd is on, if it is one
    std::string base;     // the PDF's name in dir
    std::string hidden;   // the new file's name until it takes base, where it has one
    bool regular = false; // a plain file (not a device or a pipe)
    bool named = false;   // the file is at its name: a revision of it is complete
    std::uint64_t completeSize = 0;
    std::string pending; // the side being sent, handed over at its form feed
    bool failed = false;
    bool commandEnded = false; // completed since the last write: the next one starts a command
    int error = 0;
    unsigned long withoutFont = 0;       // as the renderer last said
    unsigned long withoutFontBefore = 0; // said by renderers of this PDF's files before
    // The monospaced face as kept from an earlier run, looked up here while
    // the renderer opens its libraries (no path: it looks itself), and its
    // family.
    FaceFile face{};
    std::string faceFamily;
};

constexpr std::size_t PdfHandOverSize = 64 * 1024;
// Renderer to program: Completed with the count of characters no font had
// (a std::uint64_t), or Broken with the system's reason (an int).
constexpr char PdfCompleted = 'K', PdfBroken = 'F';
constexpr std::size_t PdfAnswerSize = 1 + sizeof(std::uint64_t);
// Renderer to program, between the answers: Said, with a line for the user
// (UTF-8, at most PdfSaidSize bytes with its kind), which the program passes
// on to whoever hears it: the renderer has no screen of its own.
constexpr char PdfSaid = 'S';
constexpr std::size_t PdfSaidSize = 4096;
// Program to renderer: bytes of side records (output/pdf/pdf_side_message.h),
// and Complete, answered with Completed or Broken.
constexpr std::uint8_t PdfSideBytes = 'D';
constexpr std::uint8_t PdfComplete = 'C';
// Program to renderer: the next revision goes into this copy of the file
// (its descriptor passed along, its hidden name, if any, the bytes).
constexpr std::uint8_t PdfNewFile = 'N';

inline void PdfSay(void (*tell)(const std::string &), const std::string &what) {
    if (tell) tell(what);
}

// Where the program and its renderer run. Forked, the renderer may be put
// on the program's CPU, where one of the two waits for the other's time
// slice (measured: half a millisecond to one and a half of a 1-page PDF's
// five): it starts on another, where there is one, and may run anywhere
// again once its job is in, by which time the program waits for it.
struct PdfForkCpus {
    cpu_set_t allowed; // the program's
    int program;       // the CPU it forked on; -1 where not known or the only one
};
// Before a renderer's fork, in the program.
PdfForkCpus PdfCpusBeforeFork();
// After it, in the program: the renderer, which may not have run yet, is
// kept off the program's CPU.
void PdfRendererElsewhere(pid_t renderer, const PdfForkCpus &cpus);
// In the renderer as it starts: it leaves the program's CPU if it is on it.
void PdfRendererLeavesProgram(const PdfForkCpus &cpus);
// In the renderer once its job is in: the program's CPUs, all of them.
void PdfRendererEverywhere(const PdfForkCpus &cpus);

// The renderer process, from its fork to its exit: reads the stream from
// sock, writes the PDF into p's file, answers each completion.
[[noreturn]] void PdfRunRenderer(int sock, const PdfPrinter &p, pid_t parent,
                                 const PdfForkCpus &cpus);
// A renderer started before its PDF is known: it looks for the fonts and
// opens the libraries while the program reads the text, then takes its job
// from sock (a PdfEarlyJob message) and runs it as
// PdfRunRenderer would; without one (sock closed), it ends.
[[noreturn]] void PdfRunEarlyRenderer(int sock, pid_t parent, const PdfForkCpus &cpus);

// An early renderer's job: the record's options and fields but their
// strings, then base, hidden, title, language, family, the face's path
// and family and the ideographs' language, with the file,
// (where hasDir) the directory and (where hasLock) the lock on the name as
// descriptors beside it, in that order.
struct PdfEarlyJob {
    PaperSize paper;
    DuplexMode duplex;
    double creepMm;
    bool marks;
    void (*tell)(const std::string &utf8);
    void (*warn)(const std::string &utf8);
    bool (*isProtected)(int fd);
    bool waitForLock;
    bool (*abandon)();
    bool keptUnnamed;
    bool regular, named, hasDir, hasLock;
    std::uint32_t faceIndex;
    // of base, hidden, title, language, family, the face's path and family,
    // the ideographs' language
    std::uint32_t lengths[8];
};
constexpr std::size_t PdfEarlyJobStringCount = 8;
static_assert(std::is_trivially_copyable_v<PdfEarlyJob>);
constexpr std::size_t PdfEarlyJobStrings = 4096; // the longest of the strings
// A new option must go into PdfEarlyJob and the two procedures below.
static_assert(sizeof(PdfPrinterOptions) == 200, "an option an early renderer is not given");

// p's job, its strings in the order of lengths.
inline PdfEarlyJob PdfEarlyJobOf(const PdfPrinter &p,
                                 const std::string *strings[PdfEarlyJobStringCount]) {
    const PdfPrinterOptions &o = p.options;
    strings[0] = &p.base;
    strings[1] = &p.hidden;
    strings[2] = &o.title;
    strings[3] = &o.language;
    strings[4] = &o.family;
    strings[5] = &p.face.path;
    strings[6] = &p.faceFamily;
    strings[7] = &o.ideographLanguage;
    PdfEarlyJob j{o.paper,    o.duplex,      o.creepMm,     o.marks,
                  o.tell,     o.warn,        o.isProtected, o.waitForLock,
                  o.abandon,  o.keptUnnamed, p.regular,     p.named,
                  p.dir >= 0, p.lockFd >= 0, p.face.index,  {}};
    for (std::size_t i = 0; i < PdfEarlyJobStringCount; ++i)
        j.lengths[i] = static_cast<std::uint32_t>(strings[i]->size());
    return j;
}

// The record an early renderer runs its job for, its strings given.
inline void PdfFromEarlyJob(const PdfEarlyJob &j, const char *strings, PdfPrinter &p) {
    PdfPrinterOptions &o = p.options;
    o.paper = j.paper;
    o.duplex = j.duplex;
    o.creepMm = j.creepMm;
    o.marks = j.marks;
    o.tell = j.tell;
    o.warn = j.warn;
    o.isProtected = j.isProtected;
    o.waitForLock = j.waitForLock;
    o.abandon = j.abandon;
    o.keptUnnamed = j.keptUnnamed;
    p.regular = j.regular;
    p.named = j.named;
    p.face.index = j.faceIndex;
    std::string *into[PdfEarlyJobStringCount] = {&p.base,       &p.hidden,           &o.title,
                                                 &o.language,   &o.family,           &p.face.path,
                                                 &p.faceFamily, &o.ideographLanguage};
    for (std::size_t i = 0; i < PdfEarlyJobStringCount; ++i) {
        into[i]->assign(strings, j.lengths[i]);
        strings += j.lengths[i];
    }
}

// A hidden name a new PDF may have until it takes its own: the run's
// number and a random part, new at every call.
std::string PdfHiddenName(const std::string &base, pid_t pid);
// Opens p->path for a new PDF: a device or a pipe as it is; for a file, a
// new file without a name (or under its hidden name) in the PDF's
// directory, to take the name once complete, locked, with the name locked
// too (waiting for another run as the options say). Only a PDF, an empty
// file or no file at all is replaced: anything else, and a file the print
// must not touch, is refused (EEXIST) and said. False with errno set.
bool PdfOpenNewFile(PdfPrinter *p);
// A locked copy of p's complete file for the next revision, in its
// directory, positioned at its end, with its hidden name in hidden where it
// has one; -1 with errno set.
int PdfOpenCopy(PdfPrinter *p, std::string &hidden);
// Whether the PDF is still at its name as this program left it.
bool PdfStillAtName(const PdfPrinter *p);
// A revision is complete: its length is the one to check against and to go
// back to.
void PdfNoteRevision(PdfPrinter *p);
// The file goes back to its last complete revision, or, never named, goes.
void PdfRollBack(PdfPrinter *p);
// Lets go of the lock on what held the name before (removing the mark
// beside it, if the lock is on one and it is still there).
void PdfLetGoOfName(int &lock, int dir, const std::string &lockName);
// Closes the socket, the file and the directory.
void PdfCloseFds(PdfPrinter *p);
