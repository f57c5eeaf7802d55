// Any bytes as a text file, loaded and paginated through the page store.
//
// The first byte picks the lines per page (1 + byte mod 53) and the encoding the file is read in
// (byte mod 6: CP866, told by the loader, UTF-8, UTF-16, CP1251, KOI8-R), the rest is the file;
// the corpus replay in CTest runs every input read as CP866 under each of 1 to 53, and under each
// encoding with the lines its byte picks. Every load read as CP866 is checked against a plain
// model of the input format written from the file's rules alone: the pages, each line of each
// page, and the limits of the store; every other load against the limits.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/page_buffer.h"
#include "document/page_store.h"
#include "document/text_encoding.h"
#include "fuzz/fuzz_support.h"
#include "session/window_set.h"
#include "settings/settings.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

constexpr const char *TextName = "INPUT.TXT";
int ErrorBoxes = 0;

void AnswerErrorBox() {
    ++ErrorBoxes;
    HeadlessPushKey(Key::Enter);
}

using Page = std::vector<std::string>;

// Lines of a text: CR LF, a lone LF or a lone CR ends a line, only 255
// characters of a line are read, Ctrl-Z ends the text anywhere.
std::vector<std::string> ModelLines(const std::uint8_t *p, std::size_t n) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < n && p[i] != 0x1A) {
        std::string line;
        while (i < n && p[i] != 0x0D && p[i] != 0x0A && p[i] != 0x1A) {
            if (line.size() < 255) line.push_back(static_cast<char>(p[i]));
            ++i;
        }
        if (i < n && p[i] == 0x0A) {
            ++i;
        } else if (i < n && p[i] == 0x0D) {
            ++i;
            if (i < n && p[i] == 0x0A) ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

// Tabs to the next multiple of 8, then the first 100 characters; a form
// feed among them is taken out and ends the page.
std::string ModelSlot(const std::string &line, bool &formFeed) {
    std::string expanded;
    for (char c : line) {
        if (c == '\t')
            expanded.append(8 - expanded.size() % 8, ' ');
        else
            expanded.push_back(c);
    }
    if (expanded.size() > 100) expanded.resize(100);
    const std::size_t ff = expanded.find('\f');
    formFeed = ff != std::string::npos;
    if (formFeed) expanded.erase(ff, 1);
    return expanded;
}

std::vector<Page> ModelPages(const std::uint8_t *p, std::size_t n, int linesPerPage) {
    const std::vector<std::string> lines = ModelLines(p, n);
    std::vector<Page> pages;
    Page page;
    for (std::size_t k = 0; k < lines.size() && pages.size() < MaxPages; ++k) {
        bool formFeed;
        page.push_back(ModelSlot(lines[k], formFeed));
        if (formFeed || static_cast<int>(page.size()) == linesPerPage || k + 1 == lines.size()) {
            pages.push_back(page);
            page.clear();
        }
    }
    return pages;
}

constexpr TextEncoding Encodings[] = {TextEncoding::Cp866,  TextEncoding::Auto,
                                      TextEncoding::Utf8,   TextEncoding::Utf16Le,
                                      TextEncoding::Cp1251, TextEncoding::Koi8r};

void CheckLoad(const std::uint8_t *text, std::size_t n, int linesPerPage, TextEncoding encoding) {
    Settings.LinesPerPage = static_cast<std::uint8_t>(linesPerPage);
    RequestedEncoding = encoding;
    ErrorBoxes = 0;
    LoadText(TextName);
    // The one box a readable file may give says that the text was cut at the store's last page.
    const int expectedBoxes = Document.CutAtPageLimit ? 1 : 0;
    FUZZ_CHECK(ErrorBoxes == expectedBoxes, "a readable file gave %d error boxes", ErrorBoxes);
    FUZZ_CHECK(ShownWindowCount() == 0, "%d windows left on the screen", ShownWindowCount());
    FUZZ_CHECK(!Document.NoTextLoaded, "the text does not count as loaded");
    FUZZ_CHECK(Document.PageCount <= MaxPages, "%u pages", Document.PageCount);
    FUZZ_CHECK(!Document.CutAtPageLimit || Document.PageCount == MaxPages, "cut at %u pages",
               Document.PageCount);
    if (Document.Encoding != TextEncoding::Cp866) {
        FUZZ_CHECK(encoding != TextEncoding::Cp866, "a CP866 text was converted");
        for (int p = 1; p <= Document.PageCount; ++p) {
            FUZZ_CHECK(FetchPage(static_cast<std::int16_t>(p), 0, false), "page %d unreadable", p);
            for (int slot = 1; slot <= PageSlotCount; ++slot)
                FUZZ_CHECK(PageSlot(0, slot).len <= 100, "page %d slot %d holds %u characters", p,
                           slot, PageSlot(0, slot).len);
        }
        return;
    }

    const std::vector<Page> want = ModelPages(text, n, linesPerPage);
    FUZZ_CHECK(Document.PageCount == want.size(), "L=%d: %u pages, the model has %zu", linesPerPage,
               Document.PageCount, want.size());
    FUZZ_CHECK(Document.PageCount <= MaxPages, "%u pages", Document.PageCount);
    for (std::size_t p = 0; p < want.size(); ++p) {
        FUZZ_CHECK(FetchPage(static_cast<std::int16_t>(p + 1), 0, false), "page %zu unreadable",
                   p + 1);
        for (int slot = 1; slot <= PageSlotCount; ++slot) {
            const LineText &got = PageSlot(0, slot);
            FUZZ_CHECK(got.len <= MaxLineChars, "slot %d holds %u characters", slot, got.len);
            const int line = slot - 3; // body lines start in slot 3
            if (line >= 0 && static_cast<std::size_t>(line) < want[p].size()) {
                FUZZ_CHECK(got.len <= 100, "a body line of %u characters", got.len);
                FUZZ_CHECK(got.str() == want[p][static_cast<std::size_t>(line)],
                           "L=%d page %zu line %d differs from the model", linesPerPage, p + 1,
                           line + 1);
            } else {
                FUZZ_CHECK(got.len == 0, "L=%d page %zu slot %d should be empty", linesPerPage,
                           p + 1, slot);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    StopOnHalt();
    EnterScratchDirectory("loader");
    UseHeadlessBackend();
    ResetVideo();
    HeadlessOnEmpty(AnswerErrorBox);
    if (!BuildWindowSet()) std::abort();
    CreatePageStore();
    std::atexit(DisposePageStore);
    SetDefaultSettings();
    // No running head: the head slot stays empty and every slot can be
    // compared with the model.
    Settings.NumberPages = 0;
    Settings.HeadText.assign("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t *text = data + 1;
    const std::size_t n = size - 1;

    const int fd = open(TextName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || (n > 0 && write(fd, text, n) != static_cast<ssize_t>(n)) || close(fd) != 0)
        std::abort();

#ifdef PFBK_FUZZ_REPLAY
    for (int l = 1; l <= 53; ++l)
        CheckLoad(text, n, l, TextEncoding::Cp866);
    for (TextEncoding e : Encodings)
        CheckLoad(text, n, 1 + data[0] % 53, e);
#else
    CheckLoad(text, n, 1 + data[0] % 53, Encodings[data[0] % 6]);
#endif
    return 0;
}
