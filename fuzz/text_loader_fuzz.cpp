// Any bytes as a text file, loaded and paginated through the page store.
//
// The first byte picks the lines per page (1 + byte mod 53), the encoding the file is read in
// (byte mod 6: CP866, told by the loader, UTF-8, UTF-16, CP1251, KOI8-R) and the rule for long
// lines (byte div 6 even: wrap, odd: cut), the rest is the file; the corpus replay in CTest runs
// every input read as CP866 under each of 1 to 53 with both rules, and under each encoding with
// the lines its byte picks. Every load read as CP866 is checked against a plain model of the
// input format written from the file's rules alone, holding each line whole: the pages, each line
// of each page, and the limits of the store; under the wrap rule also against the words of the
// text; every other load against the limits.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/text_cells.h"
#include "base/utf8.h"
#include "document/loaded_text.h"
#include "document/loader.h"
#include "document/long_lines.h"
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

// Lines of a text: CR LF, a lone LF or a lone CR ends a line, Ctrl-Z ends
// the text anywhere; under the cut rule only 255 characters of a line are read.
std::vector<std::string> ModelLines(const std::uint8_t *p, std::size_t n, LongLineRule rule) {
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < n && p[i] != 0x1A) {
        std::string line;
        while (i < n && p[i] != 0x0D && p[i] != 0x0A && p[i] != 0x1A) {
            if (rule == LongLineRule::Wrap || line.size() < 255)
                line.push_back(static_cast<char>(p[i]));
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

// Tabs expanded; the control codes other than the form feed are '?', which
// no printer obeys.
std::string Expanded(const std::string &line) {
    std::string expanded;
    for (char c : line) {
        if (c == '\t')
            expanded.append(8 - expanded.size() % 8, ' ');
        else if ((static_cast<unsigned char>(c) < 0x20 && c != '\f') || c == 0x7F)
            expanded.push_back('?');
        else
            expanded.push_back(c);
    }
    return expanded;
}

// A form feed that is not a body line's first is '?' too.
std::string Shown(std::string s) {
    for (char &c : s)
        if (c == '\f') c = '?';
    return s;
}

struct Body {
    std::string text;
    bool formFeed;
};

// The cut rule: the first 100 characters; a form feed among them is taken
// out and ends the page.
Body ModelCut(const std::string &line) {
    std::string e = Expanded(line);
    if (e.size() > 100) e.resize(100);
    const std::size_t ff = e.find('\f');
    if (ff != std::string::npos) e.erase(ff, 1);
    return {Shown(e), ff != std::string::npos};
}

// The wrap rule over the whole expanded line: each body line takes up to
// 100 characters besides its first form feed, which goes and ends the page;
// a body line that leaves characters behind ends at the last blank that
// follows one of its non-blanks (the blanks there dropped), or, when a
// blank comes right after its 100th, there; else after the 100th. The next
// one starts at the next non-blank (its form feed may lie among the blanks).
std::vector<Body> ModelWrap(const std::string &line) {
    const std::string e = Expanded(line);
    std::vector<Body> bodies;
    std::size_t pos = 0;
    bool first = true;
    for (;;) {
        std::size_t ff = std::string::npos;
        if (!first) {
            while (pos < e.size() &&
                   (e[pos] == ' ' || (e[pos] == '\f' && ff == std::string::npos))) {
                if (e[pos] == '\f') ff = pos;
                ++pos;
            }
            if (pos == e.size()) {
                if (ff != std::string::npos) bodies.push_back({"", true});
                return bodies;
            }
        }
        first = false;
        std::vector<std::size_t> kept; // where each kept character lies in e
        std::size_t i = pos;
        while (i < e.size() && kept.size() < 101) {
            if (e[i] == '\f' && ff == std::string::npos)
                ff = i;
            else
                kept.push_back(i);
            ++i;
        }
        auto text = [&](std::size_t count) {
            std::string t;
            for (std::size_t k = 0; k < count; ++k)
                t.push_back(e[kept[k]]);
            return Shown(t);
        };
        if (kept.size() <= 100) {
            bodies.push_back({text(kept.size()), ff != std::string::npos});
            return bodies;
        }
        std::size_t cut = 100;
        if (e[kept[100]] != ' ') {
            std::size_t best = 0;
            bool nonBlank = false;
            for (std::size_t k = 0; k < 100; ++k) {
                if (e[kept[k]] != ' ')
                    nonBlank = true;
                else if (nonBlank)
                    best = k;
            }
            if (best > 0) cut = best;
        }
        std::string t = text(cut);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        const bool mine = ff != std::string::npos && ff < kept[cut];
        bodies.push_back({t, mine});
        pos = kept[cut];
        if (!mine && ff != std::string::npos) pos = ff < pos ? ff : pos;
    }
}

std::vector<Page> ModelPages(const std::uint8_t *p, std::size_t n, int linesPerPage,
                             LongLineRule rule) {
    const std::vector<std::string> lines = ModelLines(p, n, rule);
    std::vector<Page> pages;
    Page page;
    for (std::size_t k = 0; k < lines.size() && pages.size() < MaxPages; ++k) {
        const std::vector<Body> bodies =
            rule == LongLineRule::Cut ? std::vector<Body>{ModelCut(lines[k])} : ModelWrap(lines[k]);
        for (std::size_t b = 0; b < bodies.size() && pages.size() < MaxPages; ++b) {
            page.push_back(bodies[b].text);
            if (bodies[b].formFeed || static_cast<int>(page.size()) == linesPerPage) {
                pages.push_back(page);
                page.clear();
            }
        }
    }
    if (!page.empty() && pages.size() < MaxPages) pages.push_back(page);
    return pages;
}

// The words of a text (blank-separated, form feeds not counted) as one
// run of their characters and the places where each word starts in it.
struct Words {
    std::string chars;
    std::vector<bool> starts; // one for each of chars
};

void AddWords(Words &w, const std::string &line) {
    bool inWord = false;
    for (char c : line) {
        // A form feed goes, or prints as '?' (and so may any control code).
        if (c == '\f' || c == '?' || (static_cast<unsigned char>(c) < 0x20 && c != '\t') ||
            c == 0x7F)
            continue;
        if (c == ' ' || c == '\t') {
            inWord = false;
            continue;
        }
        w.chars.push_back(c);
        w.starts.push_back(!inWord);
        inWord = true;
    }
}

// Under the wrap rule every word of the input reaches the pages, in order:
// the same characters, and every word starts a word there too. A word
// may be split only where a body line of 100 characters cut it hard.
void CheckWords(const std::uint8_t *text, std::size_t n, bool cutAtLimit) {
    Words in, out;
    for (const std::string &line : ModelLines(text, n, LongLineRule::Wrap))
        AddWords(in, line);
    std::vector<bool> hardCut; // for each of out.chars: its body line followed one of 100
    bool lastFull = false;
    for (int p = 1; p <= Document.PageCount; ++p) {
        FUZZ_CHECK(FetchPage(static_cast<std::int16_t>(p), 0, false), "page %d unreadable", p);
        for (int slot = 3; slot <= PageSlotCount; ++slot) {
            const std::string body = PageSlot(0, slot).str();
            if (slot - 3 >= Settings.LinesPerPage) break;
            // An empty slot holds no word: it may be the page's unused end.
            if (body.empty()) continue;
            const std::size_t before = out.chars.size();
            AddWords(out, body);
            for (std::size_t k = before; k < out.chars.size(); ++k)
                hardCut.push_back(k == before && lastFull);
            lastFull = body.size() == 100;
        }
    }
    if (cutAtLimit) {
        FUZZ_CHECK(out.chars.size() <= in.chars.size(), "the pages hold more than the text");
        in.chars.resize(out.chars.size());
        in.starts.resize(out.chars.size());
    }
    FUZZ_CHECK(in.chars == out.chars, "the words of the pages are not those of the text");
    for (std::size_t k = 0; k < in.chars.size(); ++k) {
        FUZZ_CHECK(!in.starts[k] || out.starts[k],
                   "a word of the text is joined to the one before");
        FUZZ_CHECK(in.starts[k] || !out.starts[k] || hardCut[k],
                   "a word of the text is split at character %zu", k);
    }
}

constexpr TextEncoding Encodings[] = {TextEncoding::Cp866,  TextEncoding::Auto,
                                      TextEncoding::Utf8,   TextEncoding::Utf16Le,
                                      TextEncoding::Cp1251, TextEncoding::Koi8r};

void CheckLoad(const std::uint8_t *text, std::size_t n, int linesPerPage, TextEncoding encoding,
               LongLineRule rule) {
    Settings.LinesPerPage = static_cast<std::uint8_t>(linesPerPage);
    const LoadOptions options{encoding, rule};
    UseLoadOptions(&options);
    ErrorBoxes = 0;
    LoadText(TextName);
    UseLoadOptions(nullptr);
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
            for (int slot = 1; slot <= PageSlotCount; ++slot) {
                FUZZ_CHECK(PageSlot(0, slot).len <= 100, "page %d slot %d holds %u characters", p,
                           slot, PageSlot(0, slot).len);
                // Its Unicode form: UTF-8 of at most as many cells as the CP866 form's columns.
                const std::string_view u = UnicodeSlot(0, slot);
                bool multi = false;
                FUZZ_CHECK(Utf8WellFormed(reinterpret_cast<const std::uint8_t *>(u.data()),
                                          u.size(), true, multi),
                           "page %d slot %d: its Unicode form is no UTF-8", p, slot);
                FUZZ_CHECK(TextCells(u) <= 100, "page %d slot %d: %zu cells", p, slot,
                           TextCells(u));
            }
        }
        return;
    }

    if (rule == LongLineRule::Wrap) CheckWords(text, n, Document.CutAtPageLimit);
    const std::vector<Page> want = ModelPages(text, n, linesPerPage, rule);
    FUZZ_CHECK(Document.PageCount == want.size(), "L=%d: %u pages, the model has %zu", linesPerPage,
               Document.PageCount, want.size());
    FUZZ_CHECK(Document.PageCount <= MaxPages, "%u pages", Document.PageCount);
    for (std::size_t p = 0; p < want.size(); ++p) {
        FUZZ_CHECK(FetchPage(static_cast<std::int16_t>(p + 1), 0, false), "page %zu unreadable",
                   p + 1);
        for (int slot = 1; slot <= PageSlotCount; ++slot) {
            const LineText &got = PageSlot(0, slot);
            FUZZ_CHECK(got.len <= MaxLineChars, "slot %d holds %u characters", slot, got.len);
            // A CP866 text's Unicode form: a cell for each of its bytes.
            FUZZ_CHECK(TextCells(UnicodeSlot(0, slot)) == got.len, "slot %d: %zu cells for %u",
                       slot, TextCells(UnicodeSlot(0, slot)), got.len);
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

    const LongLineRule rule = data[0] / 6 % 2 == 0 ? LongLineRule::Wrap : LongLineRule::Cut;
#ifdef PFBK_FUZZ_REPLAY
    for (int l = 1; l <= 53; ++l)
        for (LongLineRule r : {LongLineRule::Wrap, LongLineRule::Cut})
            CheckLoad(text, n, l, TextEncoding::Cp866, r);
    for (TextEncoding e : Encodings)
        CheckLoad(text, n, 1 + data[0] % 53, e, rule);
#else
    CheckLoad(text, n, 1 + data[0] % 53, Encodings[data[0] % 6], rule);
#endif
    return 0;
}
