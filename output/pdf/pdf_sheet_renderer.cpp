#include "output/pdf/pdf_sheet_renderer.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "base/zlib_library.h"
#include "output/pdf/font_face.h"
#include "output/pdf/pdf_side_content.h"

namespace {

// A full disk is known within this many pages.
constexpr std::uint32_t FlushPages = 16;
// Pages drawn ahead of the file: the drawing waits for the packers beyond.
constexpr std::size_t AheadPerPacker = 4;

unsigned PackerCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 1 : std::min(n - 1, 8u);
}

void Pack(PdfPackQueue &q) {
    std::unique_lock<std::mutex> l(q.lock);
    for (;;) {
        ++q.idle;
        q.work.wait(l, [&q] { return q.stopping || q.handedOut < q.pages.size(); });
        --q.idle;
        if (q.handedOut == q.pages.size()) return; // stopping, nothing left
        PdfPendingPage &pg = q.pages[q.handedOut++];
        l.unlock();
        pg.packedOk = PdfDeflate(pg.content, pg.packed);
        l.lock();
        pg.done = true;
        q.packed.notify_all();
    }
}

// A page object, with its content (0: a blank page).
void WritePage(PdfSheetRenderer &r, int page, int contents) {
    std::string p = "<< /Type /Page /Parent " + PdfRef(r.pageTree) + " /MediaBox [0 0 ";
    PdfAppendReal(p, r.width);
    p += ' ';
    PdfAppendReal(p, r.height);
    p += "] /Resources " + PdfRef(r.resources);
    if (contents) p += " /Contents " + PdfRef(contents);
    p += " >>";
    PdfObject(r.file, page, p);
    r.pageObjects.push_back(page);
}

void WritePending(PdfSheetRenderer &r, PdfPendingPage &pg) {
    if (pg.packedOk)
        PdfDeflatedStream(r.file, pg.contents, "", pg.packed);
    else
        PdfStream(r.file, pg.contents, "", pg.content, false);
    WritePage(r, pg.page, pg.contents);
    if (++r.sinceFlush >= FlushPages) {
        r.sinceFlush = 0;
        PdfFileFlush(r.file);
    }
    if (r.file.failed) r.failed = true;
}

// Pages waiting for a packer beyond those the working packers take next.
bool Backlog(const PdfPackQueue &q) {
    return q.pages.size() - q.handedOut > q.threads.size() - q.idle;
}

// One more packer where more pages wait than there are packers, and there
// is room for it,
// so that a short PDF makes one thread and a long one a few (the queue
// locked). False when there is none and none can be had: the pages are then
// deflated as they are drawn.
bool AddPackerIfNeeded(PdfPackQueue &q) {
    if (q.pages.size() - q.handedOut > q.threads.size() && q.threads.size() < PackerCount() &&
        PackerCount() > 1) {
        try {
            q.threads.emplace_back(Pack, std::ref(q));
        } catch (const std::system_error &) {
            // Those there are do the work.
        }
    }
    return !q.threads.empty();
}

// Writes the pages in their order once packed: all of them when drain, else
// those beyond the most that may wait, waiting for their packing. Which
// pages go before the fonts of a completion is so a matter of their count,
// never of the packers' pace: the same text makes the same file.
void WriteReady(PdfSheetRenderer &r, bool drain) {
    PdfPackQueue &q = *r.packers;
    const std::size_t ahead = AheadPerPacker * PackerCount();
    std::unique_lock<std::mutex> l(q.lock);
    while (!q.pages.empty()) {
        if (!drain && q.pages.size() <= ahead) break;
        if (!q.pages.front().done) q.packed.wait(l, [&q] { return q.pages.front().done; });
        PdfPendingPage pg = std::move(q.pages.front());
        q.pages.pop_front();
        --q.handedOut;
        l.unlock();
        WritePending(r, pg);
        l.lock();
    }
}

} // namespace

void PdfRendererWarmUp(PdfSheetRenderer &) {
    std::string reason;
    FontSubsetterOpened(reason);
    Zlib();
}

bool PdfRendererOpen(PdfSheetRenderer &r, int fd, const PdfLayout &layout) {
    r.failed = false;
    r.pages = r.pagesComplete = 0;
    r.layout = layout;
    r.width = PdfSheetWidth(layout.paper);
    r.height = PdfSheetHeight(layout.paper);
    r.missing = 0;
    PlacementBegin(r.placement, layout.paper, layout.duplex, layout.creepMm, layout.marks);
    r.created = PdfDateNow();
    r.pageObjects.clear();
    r.sinceFlush = 0;
    if (r.packers) {
        std::lock_guard<std::mutex> l(r.packers->lock);
        r.packers->pages.clear();
        r.packers->handedOut = 0;
    }
    PdfFileBegin(r.file, fd);
    r.catalog = PdfReserve(r.file);
    r.pageTree = PdfReserve(r.file);
    r.resources = PdfReserve(r.file);
    r.info = PdfReserve(r.file);
    if (!PdfFontsOpen(r.fonts, layout.family, layout.face, layout.faceFamily)) r.failed = true;
    r.fonts.language = layout.ideographLanguage;
    return !r.failed;
}

bool PdfRendererAddSide(PdfSheetRenderer &r, const SheetSide &side) {
    if (r.failed) return false;
    PdfPendingPage pg;
    PdfDrawSide(r, side, pg.content);
    PdfCutDownAhead(r.fonts);
    pg.contents = PdfReserve(r.file);
    pg.page = PdfReserve(r.file);
    pg.packedOk = pg.done = false;
    ++r.pages;
    if (!r.packers) r.packers = std::make_unique<PdfPackQueue>();
    PdfPackQueue &q = *r.packers;
    bool wake = false;
    {
        std::lock_guard<std::mutex> l(q.lock);
        q.pages.push_back(std::move(pg));
        if (!AddPackerIfNeeded(q)) {
            PdfPendingPage alone = std::move(q.pages.back());
            q.pages.pop_back();
            alone.packedOk = PdfDeflate(alone.content, alone.packed);
            WritePending(r, alone);
            return !r.failed;
        }
        // A working packer takes the next page as it finishes its own: one
        // asleep is woken (a system call, a third of the drawing's time
        // when done for every page) only for pages beyond them.
        wake = q.idle > 0 && Backlog(q);
    }
    if (wake) q.work.notify_one();
    WriteReady(r, false);
    return !r.failed;
}

bool PdfRendererComplete(PdfSheetRenderer &r) {
    // Every page goes in before the fonts, cut down to the glyphs used: the
    // order of the file's bytes may not hang on how fast the packers were,
    // or the same print would make a different file from one run to the
    // next (the fonts went in ahead of whichever pages were still packing).
    // The faces are cut down meanwhile.
    if (!r.failed) PdfCutDownAhead(r.fonts, true);
    if (r.packers) WriteReady(r, true);
    std::string fonts;
    const bool fontsOk = r.failed || PdfWriteFonts(r.fonts, r.file, fonts);
    PdfFileFlush(r.file);
    r.sinceFlush = 0;
    if (r.file.failed) r.failed = true;
    if (!fontsOk) r.failed = true;
    if (r.failed) return false;
    PdfFile &file = r.file;
    if (PdfFileCompleteSize(file) > 0 && r.pages == r.pagesComplete) return true;
    // Whole sheets: a front side alone gets its blank back. Printed one
    // side to a sheet (one-sided, or the fronts and then the backs of a
    // manual duplex), each page is a sheet, and a blank one would be fed as
    // one, putting every back after it on the wrong front.
    const bool oneSided =
        r.layout.duplex == DuplexMode::None || r.layout.duplex == DuplexMode::Manual;
    if (r.pages % 2 == 1 && !oneSided) {
        WritePage(r, PdfReserve(file), 0);
        ++r.pages;
    }
    PdfObject(file, r.resources, "<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>");
    std::string kids;
    for (int n : r.pageObjects)
        kids += PdfRef(n) + " ";
    PdfObject(file, r.pageTree,
              "<< /Type /Pages /Kids [" + kids + "] /Count " +
                  std::to_string(r.pageObjects.size()) + " >>");
    // Printed at actual size, or the fold leaves the middle of the sheet;
    // both sides of a sheet turned as the pages are drawn for.
    const char *duplex = oneSided                              ? "/Simplex"
                         : r.layout.duplex == DuplexMode::Long ? "/DuplexFlipLongEdge"
                                                               : "/DuplexFlipShortEdge";
    const std::string lang =
        r.layout.language.empty() ? std::string() : " /Lang (" + r.layout.language + ")";
    PdfObject(file, r.catalog,
              "<< /Type /Catalog /Pages " + PdfRef(r.pageTree) + lang +
                  " /ViewerPreferences << /PrintScaling /None /Duplex " + duplex +
                  (r.layout.title.empty() ? "" : " /DisplayDocTitle true") + " >> >>");
    std::string info = "<< /Producer (pfbk) /Creator (pfbk)";
    if (!r.layout.title.empty()) info += " /Title " + PdfTextString(r.layout.title);
    info += " /CreationDate (" + r.created + ") >>";
    PdfObject(file, r.info, info);
    if (!PdfFileEnd(file, r.catalog, r.info)) r.failed = true;
    r.pagesComplete = r.pages;
    return !r.failed;
}

PdfPackQueue::~PdfPackQueue() {
    {
        std::lock_guard<std::mutex> l(lock);
        stopping = true;
    }
    work.notify_all();
    for (std::thread &t : threads)
        t.join();
}

bool PdfRendererClose(PdfSheetRenderer &r) {
    const bool ok = PdfRendererComplete(r);
    r.packers.reset();
    PdfFontsFree(r.fonts);
    return ok;
}
