// Any byte stream through the model of the printer that the PDF writer
// draws from.
//
// Every character placed lies wholly on its sheet, every run names bytes
// the sheet holds, and the layout does not depend on how the stream was cut
// into writes (the program writes it line by line; a pipe may cut it
// anywhere).
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "output/escp/escp_interpreter.h"

namespace {

void CheckSheet(const EscpSheet &s, std::size_t index) {
    std::size_t covered = 0;
    for (const EscpRun &r : s.runs) {
        FUZZ_CHECK(r.length > 0, "sheet %zu: an empty run", index);
        FUZZ_CHECK(r.pitch > 0, "sheet %zu: pitch 0", index);
        FUZZ_CHECK(r.start == covered, "sheet %zu: run at byte %u, %zu expected", index, r.start,
                   covered);
        covered += r.length;
        FUZZ_CHECK(covered <= s.text.size(), "sheet %zu: run past the text", index);
        const long long right =
            static_cast<long long>(r.x) + static_cast<long long>(r.length) * r.pitch;
        FUZZ_CHECK(r.x >= 0 && right <= EscpPaperWidth, "sheet %zu: run from x %d to %lld", index,
                   r.x, right);
        FUZZ_CHECK(r.y >= 0 && r.y + EscpCharHeight <= EscpPaperLength, "sheet %zu: run at y %d",
                   index, r.y);
    }
    FUZZ_CHECK(covered == s.text.size(), "sheet %zu: %zu bytes of text, runs cover %zu", index,
               s.text.size(), covered);
}

bool SameSheets(const std::vector<EscpSheet> &a, const std::vector<EscpSheet> &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || a[i].runs.size() != b[i].runs.size()) return false;
        for (std::size_t k = 0; k < a[i].runs.size(); ++k) {
            const EscpRun &x = a[i].runs[k], &y = b[i].runs[k];
            if (x.x != y.x || x.y != y.y || x.pitch != y.pitch || x.attributes != y.attributes ||
                x.start != y.start || x.length != y.length)
                return false;
        }
    }
    return true;
}

void Collect(void *context, const EscpSheet &sheet) {
    static_cast<std::vector<EscpSheet> *>(context)->push_back(sheet);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string stream(reinterpret_cast<const char *>(data), size);
    const std::vector<EscpSheet> whole = EscpLayout(stream);
    for (std::size_t i = 0; i < whole.size(); ++i)
        CheckSheet(whole[i], i);

    // The same stream in writes of 1, 2, 3, ... bytes, going round.
    std::vector<EscpSheet> cut;
    EscpInterpreter p;
    EscpInit(p, Collect, &cut);
    std::size_t at = 0, chunk = 1;
    while (at < size) {
        const std::size_t n = std::min(chunk, size - at);
        EscpFeed(p, data + at, n);
        at += n;
        chunk = chunk % 7 + 1;
    }
    EscpFinish(p);
    FUZZ_CHECK(SameSheets(whole, cut),
               "the layout depends on how the stream is cut (%zu / %zu sheets)", whole.size(),
               cut.size());
    return 0;
}
