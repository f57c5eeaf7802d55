#include "output/pdf/pdf_sheet_renderer.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "output/pdf/pdf_side_content.h"

namespace {

// Pages are deflated a batch at a time on a few threads, while the next
// batch is drawn; they go into the file in their order all the same.
constexpr std::size_t BatchPages = 16;

unsigned PackerCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n < 2 ? 1 : std::min(n, 4u);
}

void PackPages(std::vector<PdfPendingPage> &pages, unsigned first, unsigned step) {
    for (std::size_t i = first; i < pages.size(); i += step)
        pages[i].packedOk = PdfDeflate(pages[i].content, pages[i].packed);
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

// Waits for the batch being deflated and writes its pages.
void WritePacked(PdfSheetRenderer &r) {
    for (std::thread &t : r.packers)
        t.join();
    r.packers.clear();
    if (r.packing.empty()) return;
    for (PdfPendingPage &pg : r.packing) {
        if (pg.packedOk)
            PdfDeflatedStream(r.file, pg.contents, "", pg.packed);
        else
            PdfStream(r.file, pg.contents, "", pg.content, false);
        WritePage(r, pg.page, pg.contents);
    }
    r.packing.clear();
    PdfFileFlush(r.file); // a full disk is known at the batch it could not take
    if (r.file.failed) r.failed = true;
}

// The drawn batch goes to be deflated, once the one before it is written.
void StartPacking(PdfSheetRenderer &r) {
    WritePacked(r);
    std::swap(r.drawn, r.packing);
    const unsigned n = PackerCount();
    if (n > 1) {
        unsigned started = 0;
        try {
            for (; started < n; ++started)
                r.packers.emplace_back(PackPages, std::ref(r.packing), started, n);
        } catch (const std::system_error &) {
            // No more threads to be had: their share is deflated here.
            for (unsigned t = started; t < n; ++t)
                PackPages(r.packing, t, n);
        }
        return;
    }
    PackPages(r.packing, 0, 1);
}

} // namespace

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
    r.drawn.clear();
    r.packing.clear();
    PdfFileBegin(r.file, fd);
    r.catalog = PdfReserve(r.file);
    r.pageTree = PdfReserve(r.file);
    r.resources = PdfReserve(r.file);
    r.info = PdfReserve(r.file);
    if (!PdfFontsOpen(r.fonts, layout.family)) r.failed = true;
    return !r.failed;
}

bool PdfRendererAddSide(PdfSheetRenderer &r, const SheetSide &side) {
    if (r.failed) return false;
    r.drawn.emplace_back();
    PdfPendingPage &pg = r.drawn.back();
    PdfDrawSide(r, side, pg.content);

    pg.contents = PdfReserve(r.file);
    pg.page = PdfReserve(r.file);
    pg.packedOk = false;
    ++r.pages;
    if (r.drawn.size() >= BatchPages) StartPacking(r);
    return !r.failed;
}

bool PdfRendererComplete(PdfSheetRenderer &r) {
    // The pages still drawn go to be deflated; meanwhile the fonts are cut
    // down to the glyphs used and written.
    StartPacking(r);
    std::string fonts;
    const bool fontsOk = r.failed || PdfWriteFonts(r.fonts, r.file, fonts);
    WritePacked(r);
    if (!fontsOk) r.failed = true;
    if (r.failed) return false;
    PdfFile &file = r.file;
    if (PdfFileCompleteSize(file) > 0 && r.pages == r.pagesComplete) return true;
    // Whole sheets: a front side alone gets its blank back.
    if (r.pages % 2 == 1) {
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
    const bool oneSided =
        r.layout.duplex == DuplexMode::None || r.layout.duplex == DuplexMode::Manual;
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

bool PdfRendererClose(PdfSheetRenderer &r) {
    const bool ok = PdfRendererComplete(r);
    PdfFontsFree(r.fonts);
    return ok;
}
