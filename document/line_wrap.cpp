#include "document/line_wrap.h"

#include <cstring>

namespace {

constexpr char Blank = ' ', Tab = '\t', FormFeed = '\f';

void StartLine(LineWrap &w) {
    w.len = w.breakAt = 0;
    w.formFeedAt = -1;
    w.skipping = w.nonBlank = w.over = w.stopped = false;
    w.column = w.read = 0;
    w.pieces = 0;
}

bool Give(LineWrap &w, std::size_t len, bool formFeed) {
    ++w.pieces;
    if (!w.sink(w.ctx, w.piece, len, formFeed)) w.stopped = true;
    return !w.stopped;
}

std::size_t TrimmedLength(const LineWrap &w, std::size_t len) {
    while (len > 0 && w.piece[len - 1] == Blank)
        --len;
    return len;
}

// The piece is full and c comes next: the body line goes out without the
// blanks at its break, and what follows them starts the next one.
bool Wrap(LineWrap &w, char c) {
    std::size_t cut = c == Blank ? w.len : w.breakAt;
    if (cut == 0) cut = w.len; // one word fills the body line: cut hard
    const bool formFeed = w.formFeedAt >= 0 && static_cast<std::size_t>(w.formFeedAt) <= cut;
    if (!Give(w, TrimmedLength(w, cut), formFeed)) return false;
    std::size_t from = cut;
    while (from < w.len && w.piece[from] == Blank)
        ++from;
    if (formFeed)
        w.formFeedAt = -1;
    else if (w.formFeedAt >= 0)
        w.formFeedAt = static_cast<long>(static_cast<std::size_t>(w.formFeedAt) > from
                                             ? static_cast<std::size_t>(w.formFeedAt) - from
                                             : 0);
    std::memmove(w.piece, w.piece + from, w.len - from);
    w.len -= from;
    // The next body line's own first form feed goes too, if the one taken
    // out was this line's; one at its start lets the blanks after it go.
    if (w.formFeedAt < 0) {
        if (char *ff = static_cast<char *>(std::memchr(w.piece, FormFeed, w.len))) {
            const auto at = static_cast<std::size_t>(ff - w.piece);
            std::memmove(ff, ff + 1, w.len - at - 1);
            --w.len;
            w.formFeedAt = static_cast<long>(at);
            std::size_t blanks = 0;
            while (at == 0 && blanks < w.len && w.piece[blanks] == Blank)
                ++blanks;
            std::memmove(w.piece, w.piece + blanks, w.len - blanks);
            w.len -= blanks;
        }
    }
    w.breakAt = 0;
    w.nonBlank = w.len > 0;
    return true;
}

// One character after tab expansion, under the wrap rule.
bool PutWrapped(LineWrap &w, char c) {
    ++w.column;
    if (c == FormFeed && w.formFeedAt < 0) {
        w.formFeedAt = static_cast<long>(w.len);
        return true;
    }
    if (w.skipping) {
        if (c == Blank) return true;
        w.skipping = false;
    }
    if (w.len == w.width) {
        if (!Wrap(w, c)) return false;
        if (c == Blank) {
            w.skipping = true;
            return true;
        }
        // A form feed that comes when a body line is cut is the next one's.
        if (c == FormFeed && w.formFeedAt < 0) {
            w.formFeedAt = static_cast<long>(w.len);
            w.skipping = w.len == 0;
            return true;
        }
    }
    if (c == Blank) {
        if (w.nonBlank) w.breakAt = w.len;
    } else {
        w.nonBlank = true;
    }
    w.piece[w.len++] = c;
    return true;
}

// Under the cut rule: the first 100 characters are kept, the rest is not.
void PutCut(LineWrap &w, char c) {
    ++w.column;
    if (w.len < BodyLineChars)
        w.piece[w.len++] = c;
    else
        w.over = true;
}

} // namespace

void LineWrapInit(LineWrap &w, LongLineRule rule, BodyLineSink sink, void *ctx, std::size_t width) {
    w.rule = rule;
    w.width = width < 1 ? 1 : width > BodyLineChars ? BodyLineChars : width;
    w.sink = sink;
    w.ctx = ctx;
    w.longLines = 0;
    StartLine(w);
}

namespace {

// How many of the n characters at p come before the first tab or form feed.
std::size_t PlainRun(const char *p, std::size_t n) {
    const void *tab = std::memchr(p, Tab, n);
    if (tab) n = static_cast<std::size_t>(static_cast<const char *>(tab) - p);
    const void *ff = std::memchr(p, FormFeed, n);
    if (ff) n = static_cast<std::size_t>(static_cast<const char *>(ff) - p);
    return n;
}

// The k plain characters at p, which fit in the piece, in one copy.
void PutRun(LineWrap &w, const char *p, std::size_t k) {
    std::memcpy(w.piece + w.len, p, k);
    std::size_t firstNonBlank = 0;
    while (firstNonBlank < k && p[firstNonBlank] == Blank)
        ++firstNonBlank;
    const void *last = memrchr(p, Blank, k);
    if (last) {
        const auto at = static_cast<std::size_t>(static_cast<const char *>(last) - p);
        if (w.nonBlank || firstNonBlank < at) w.breakAt = w.len + at;
    }
    w.nonBlank = w.nonBlank || firstNonBlank < k;
    w.len += k;
    w.column += k;
}

bool FeedWrapped(LineWrap &w, const char *p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // Plain characters that fit go in a run; the rest one at a time.
        if (!w.skipping && w.len < w.width) {
            std::size_t k = w.width - w.len;
            if (k > n - i) k = n - i;
            k = PlainRun(p + i, k);
            if (k > 0) {
                PutRun(w, p + i, k);
                i += k;
                continue;
            }
        }
        const char c = p[i++];
        if (c != Tab) {
            if (!PutWrapped(w, c)) return false;
            continue;
        }
        const unsigned long next = (w.column / 8 + 1) * 8;
        while (w.column < next)
            if (!PutWrapped(w, Blank)) return false;
    }
    return true;
}

void FeedCut(LineWrap &w, const char *p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (w.read == CutReadChars) {
            w.over = true; // the rest up to the line's end is never read
            return;
        }
        if (p[i] == Tab) {
            ++i;
            ++w.read;
            const unsigned long next = (w.column / 8 + 1) * 8;
            while (w.column < next)
                PutCut(w, Blank);
            continue;
        }
        std::size_t k = n - i;
        if (k > CutReadChars - w.read) k = CutReadChars - w.read;
        const void *tab = std::memchr(p + i, Tab, k);
        if (tab) k = static_cast<std::size_t>(static_cast<const char *>(tab) - (p + i));
        const std::size_t room = BodyLineChars - w.len, kept = k < room ? k : room;
        std::memcpy(w.piece + w.len, p + i, kept);
        w.len += kept;
        w.over = w.over || k > kept;
        w.column += k;
        w.read += k;
        i += k;
    }
}

} // namespace

bool LineWrapFeed(LineWrap &w, const std::uint8_t *text, std::size_t n) {
    if (w.stopped) return false;
    const char *p = reinterpret_cast<const char *>(text);
    if (w.rule == LongLineRule::Cut) {
        FeedCut(w, p, n);
        return true;
    }
    return FeedWrapped(w, p, n);
}

bool LineWrapEnd(LineWrap &w) {
    if (w.stopped) return false;
    bool formFeed = w.formFeedAt >= 0;
    bool ok = true;
    if (w.rule == LongLineRule::Cut) {
        // The first form feed among the kept characters goes and ends the page.
        char *ff = static_cast<char *>(std::memchr(w.piece, FormFeed, w.len));
        formFeed = ff != nullptr;
        if (ff) {
            std::memmove(ff, ff + 1, static_cast<std::size_t>(w.piece + w.len - ff - 1));
            --w.len;
        }
        if (w.over) ++w.longLines;
        ok = Give(w, w.len, formFeed);
    } else {
        // A wrapped line whose rest is blanks has no further body line.
        if (!w.skipping || w.pieces == 0 || formFeed) ok = Give(w, w.len, formFeed);
        if (w.pieces > 1) ++w.longLines;
    }
    const unsigned long longLines = w.longLines;
    StartLine(w);
    w.longLines = longLines;
    return ok;
}
