#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/pdf/truetype.h"

namespace {

// Where Debian's fonts-dejavu-core puts it. (The program asks fontconfig,
// in the renderer process; fontconfig's own start-up leaks a little, which
// is no matter there but would be reported in a test process.)
TrueTypeFont Regular() {
    const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    TrueTypeFont f;
    EXPECT_TRUE(TrueTypeLoadFile(f, path)) << path;
    return f;
}

TEST(TrueType, MapsCharactersToGlyphsOfOneWidth) {
    const TrueTypeFont f = Regular();
    EXPECT_NE(f.postScriptName.find("DejaVuSansMono"), std::string::npos);
    const char32_t chars[] = {U'M', U'Ж', U'я', U'Ё', U'│', U'╬', U'░', U'№', U'⌂'};
    for (char32_t c : chars) {
        const std::uint16_t g = TrueTypeGlyph(f, c);
        EXPECT_NE(g, 0) << std::hex << unsigned(c);
        EXPECT_EQ(TrueTypeAdvance(f, g), TrueTypeAdvance(f, TrueTypeGlyph(f, U'M')));
    }
    EXPECT_EQ(TrueTypeGlyph(f, U'\U0001F600'), 0); // none: .notdef
}

// The subset is a font of its own: same glyph numbers and metrics, the kept
// glyphs (with the parts of composites such as Ё) and nothing else.
TEST(TrueType, SubsetKeepsTheGlyphsUsedUnderTheirNumbers) {
    const TrueTypeFont f = Regular();
    const std::vector<std::uint16_t> used = {TrueTypeGlyph(f, U'Ё'), TrueTypeGlyph(f, U'│')};
    std::string data;
    ASSERT_TRUE(TrueTypeSubset(f, used, data));
    EXPECT_LT(data.size(), f.data.size() / 4);
    TrueTypeFont s;
    ASSERT_TRUE(TrueTypeLoad(s, data));
    EXPECT_EQ(s.glyphCount, f.glyphCount);
    EXPECT_EQ(s.unitsPerEm, f.unitsPerEm);
    EXPECT_TRUE(s.longLoca);
    EXPECT_EQ(TrueTypeAdvance(s, used[0]), TrueTypeAdvance(f, used[0]));
    const auto glyphSize = [](const TrueTypeFont &t, std::uint16_t g) {
        const auto at = [&](std::uint32_t i) {
            const auto *b =
                reinterpret_cast<const unsigned char *>(t.data.data() + t.locaAt + 4 * i);
            return std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
        };
        return at(g + 1u) - at(g);
    };
    EXPECT_GT(glyphSize(s, used[0]), 0u);
    EXPECT_GT(glyphSize(s, used[1]), 0u);
    int kept = 0;
    for (std::uint16_t g = 0; g < s.glyphCount; ++g)
        kept += glyphSize(s, g) > 0;
    EXPECT_GT(kept, 3); // Ё is built of other glyphs, which come along
    EXPECT_LT(kept, 10);
    EXPECT_GT(glyphSize(s, 0), 0u);                      // .notdef stays
    EXPECT_EQ(glyphSize(s, TrueTypeGlyph(f, U'Щ')), 0u); // not used: empty
}

// A damaged font file is refused or read within its bounds, never beyond.
TEST(TrueType, DamagedFilesAreReadWithinTheirBounds) {
    const TrueTypeFont f = Regular();
    TrueTypeFont empty;
    EXPECT_FALSE(TrueTypeLoad(empty, ""));
    for (std::size_t n = 0; n < f.data.size(); n += n < 4096 ? 97 : 7919) {
        TrueTypeFont t;
        if (!TrueTypeLoad(t, f.data.substr(0, n))) continue;
        std::string out;
        TrueTypeGlyph(t, U'Ж');
        TrueTypeSubset(t, {TrueTypeGlyph(t, U'Ж'), 5, 65535}, out);
    }
    std::string flipped = f.data;
    for (std::size_t i = 12; i < flipped.size(); i += 501)
        flipped[i] = static_cast<char>(~flipped[i]);
    TrueTypeFont t;
    if (TrueTypeLoad(t, flipped)) {
        std::string out;
        TrueTypeSubset(t, {TrueTypeGlyph(t, U'Ж')}, out);
    }
}

} // namespace
