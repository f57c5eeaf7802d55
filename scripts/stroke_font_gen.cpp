// Builds the program's two stroked fonts from the Hershey fonts (.jhf files)
// and writes them as a C++ source of StrokeFontData records.
//
//   stroke_font_gen HERSHEY_DIR OUTPUT.cpp
//
// Font 1 "TRIP": Roman triplex, proportional, codes 32..254 in the PC layout
// (accented Latin, box drawing, Greek and mathematical signs above 127).
// Font 2 "LITT": Roman simplex with the Hershey Cyrillic letters at their
// CP866 places, codes 32..255, every glyph in a cell of one width so that
// page lines keep their columns as on paper; box drawing joins across cells
// and lines. Codes below 32 are left empty (no strokes, no advance).
//
// Hershey coordinates: x to the right, y down, capitals from -12 to the
// baseline at 9, descenders to 16. Output is in quarter units, x from the
// left of the advance box, y from the top of the font's line box.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Pt {
    double x, y;
};
using Path = std::vector<Pt>;

struct Glyph {
    double left = 0, right = 0; // advance box (Hershey bounds)
    std::vector<Path> paths;
    bool inCell = false; // already laid out in the font's cell (box drawing)
};

struct Bounds {
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    bool empty() const { return x0 > x1; }
    double cx() const { return empty() ? 0 : (x0 + x1) / 2; }
};

[[noreturn]] void Fail(const std::string &why) {
    std::fprintf(stderr, "stroke_font_gen: %s\n", why.c_str());
    std::exit(1);
}

// A .jhf file: glyphs for ASCII 32 upwards, one per record. A record may be
// wrapped over several lines; newlines inside it are skipped.
std::vector<Glyph> ReadJhf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("cannot read " + path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Glyph> out;
    std::size_t i = 0;
    auto take = [&](std::size_t n) {
        std::string s;
        while (s.size() < n && i < all.size()) {
            char c = all[i++];
            if (c != '\n' && c != '\r') s.push_back(c);
        }
        if (s.size() < n) Fail("truncated record in " + path);
        return s;
    };
    for (;;) {
        while (i < all.size() && (all[i] == '\n' || all[i] == '\r'))
            ++i;
        if (i >= all.size()) break;
        take(5); // glyph number
        int count = std::atoi(take(3).c_str());
        if (count < 1) Fail("bad vertex count in " + path);
        std::string body = take(static_cast<std::size_t>(count) * 2);
        Glyph g;
        g.left = body[0] - 'R';
        g.right = body[1] - 'R';
        Path cur;
        for (int k = 1; k < count; ++k) {
            char a = body[2 * k], b = body[2 * k + 1];
            if (a == ' ' && b == 'R') {
                if (!cur.empty()) g.paths.push_back(cur);
                cur.clear();
            } else {
                cur.push_back({double(a - 'R'), double(b - 'R')});
            }
        }
        if (!cur.empty()) g.paths.push_back(cur);
        out.push_back(g);
    }
    if (out.size() < 95) Fail(path + " holds too few glyphs");
    return out;
}

Bounds BoundsOf(const Glyph &g) {
    Bounds b;
    for (const Path &p : g.paths)
        for (Pt q : p) {
            b.x0 = std::min(b.x0, q.x);
            b.x1 = std::max(b.x1, q.x);
            b.y0 = std::min(b.y0, q.y);
            b.y1 = std::max(b.y1, q.y);
        }
    return b;
}

template <class F> Glyph MapPoints(Glyph g, F f) {
    for (Path &p : g.paths)
        for (Pt &q : p)
            q = f(q);
    return g;
}

Glyph Shift(const Glyph &g, double dx, double dy) {
    Glyph r = MapPoints(g, [&](Pt q) { return Pt{q.x + dx, q.y + dy}; });
    r.left += dx;
    r.right += dx;
    return r;
}

// Scales about (ox, oy); the advance box scales in x with it.
Glyph Scale(const Glyph &g, double sx, double sy, double ox, double oy) {
    Glyph r = MapPoints(g, [&](Pt q) { return Pt{ox + (q.x - ox) * sx, oy + (q.y - oy) * sy}; });
    r.left = ox + (g.left - ox) * sx;
    r.right = ox + (g.right - ox) * sx;
    return r;
}

Glyph Join(Glyph a, const Glyph &b) {
    a.paths.insert(a.paths.end(), b.paths.begin(), b.paths.end());
    a.left = std::min(a.left, b.left);
    a.right = std::max(a.right, b.right);
    return a;
}

Glyph WithPaths(Glyph a, const std::vector<Path> &extra) {
    a.paths.insert(a.paths.end(), extra.begin(), extra.end());
    return a;
}

// Turned upside down about the middle of the capital height (for the
// Spanish inverted marks).
Glyph Turned(const Glyph &g) {
    Bounds b = BoundsOf(g);
    double cx = b.cx(), cy = (-12 + 9) / 2.0;
    return MapPoints(g, [&](Pt q) { return Pt{2 * cx - q.x, 2 * cy - q.y}; });
}

Glyph Mirrored(const Glyph &g) {
    double cx = BoundsOf(g).cx();
    return MapPoints(g, [&](Pt q) { return Pt{2 * cx - q.x, q.y}; });
}

// Drops the strokes lying wholly above y (the dot of i and j).
Glyph WithoutAbove(Glyph g, double y) {
    std::vector<Path> keep;
    for (const Path &p : g.paths) {
        bool above = std::all_of(p.begin(), p.end(), [&](Pt q) { return q.y < y; });
        if (!above) keep.push_back(p);
    }
    g.paths = keep;
    return g;
}

// --- accents and small marks, centred at x = c, resting above level y -------

Path Dot(double x, double y, double r = 1) {
    return {{x, y - r}, {x - r, y}, {x, y + r}, {x + r, y}, {x, y - r}};
}

std::vector<Path> Acute(double c, double y) {
    return {{{c - 1.5, y}, {c + 2, y - 3.5}}};
}
std::vector<Path> Grave(double c, double y) {
    return {{{c + 1.5, y}, {c - 2, y - 3.5}}};
}
std::vector<Path> Circumflex(double c, double y) {
    return {{{c - 3, y}, {c, y - 3}, {c + 3, y}}};
}
std::vector<Path> Diaeresis(double c, double y) {
    return {Dot(c - 3, y - 1.5, 0.8), Dot(c + 3, y - 1.5, 0.8)};
}
std::vector<Path> Ring(double c, double y) {
    Path p;
    for (int k = 0; k <= 12; ++k) {
        double a = k * M_PI / 6;
        p.push_back({c + 1.8 * std::cos(a), y - 1.8 + 1.8 * std::sin(a)});
    }
    return {p};
}
std::vector<Path> Tilde(double c, double y) {
    return {{{c - 4, y - 0.5},
             {c - 2.5, y - 2.5},
             {c - 1, y - 2},
             {c + 1, y - 1},
             {c + 2.5, y - 0.5},
             {c + 4, y - 2.5}}};
}
std::vector<Path> Breve(double c, double y) {
    return {{{c - 3, y - 3}, {c - 2, y - 1}, {c, y}, {c + 2, y - 1}, {c + 3, y - 3}}};
}
std::vector<Path> Cedilla(double c) {
    return {{{c, 9}, {c, 11}, {c + 2, 12}, {c + 1.5, 13.5}, {c - 1.5, 14}}};
}

// --- the complex Cyrillic made light ---------------------------------------
// The Hershey Cyrillic letters are drawn in the complex weight: stems of two
// strokes side by side, serifs, doubled curves. At the few pixels of a page
// line that turns into blots, so they are brought to the simplex weight of
// the Latin letters: serifs dropped, doubled strokes merged into one.

double SegmentDistance(Pt p, Pt a, Pt b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

double PathDistance(Pt p, const Path &q) {
    if (q.size() == 1) return std::hypot(p.x - q[0].x, p.y - q[0].y);
    double best = 1e9;
    for (std::size_t i = 1; i < q.size(); ++i)
        best = std::min(best, SegmentDistance(p, q[i - 1], q[i]));
    return best;
}

double PathLength(const Path &p) {
    double len = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        len += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return len;
}

// Serifs on the capital, base and x-height lines, and the small ticks at the
// ends of bars.
bool OnLineSerif(const Path &p) {
    if (p.size() != 2) return false;
    double dx = std::fabs(p[1].x - p[0].x), dy = std::fabs(p[1].y - p[0].y);
    bool inLine = std::max(p[0].y, p[1].y) <= 9; // not the tail of Щ below the line
    if ((dx == 0 || dy == 0) && dx + dy <= 4 && inLine) return true;
    if (dy != 0) return false;
    double y = p[0].y;
    bool onLine = y == -12 || y == 9 || y == -5;
    return onLine && dx <= 8;
}

// A short straight stroke across the end of another stroke.
bool CrossSerif(const Path &p, const std::vector<Path> &all) {
    if (p.size() != 2 || PathLength(p) > 8) return false;
    Pt mid{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
    for (const Path &q : all) {
        if (&q == &p) continue;
        for (Pt e : {q.front(), q.back()})
            if (std::hypot(e.x - mid.x, e.y - mid.y) <= 1.01) return true;
    }
    return false;
}

// A spur at the end of a stroke: out and back again to near where it left.
// Tails below the baseline (of Щ, Ц, Д) are parts of letters and stay.
void TrimSpurs(Path &p) {
    auto near = [](Pt a, Pt b) { return std::hypot(a.x - b.x, a.y - b.y) <= 1.5; };
    auto inLine = [](Pt a) { return a.y <= 9; };
    while (p.size() >= 4 && near(p.back(), p[p.size() - 3]) && inLine(p[p.size() - 2]))
        p.resize(p.size() - 2);
    while (p.size() >= 4 && near(p.front(), p[2]) && inLine(p[1]))
        p.erase(p.begin(), p.begin() + 2);
}

// A ball at the end of a stroke: many points within a box of three units.
void TrimBalls(Path &p) {
    auto runFromEnd = [](const Path &q) {
        double x0 = q.back().x, x1 = x0, y0 = q.back().y, y1 = y0;
        std::size_t n = 1;
        for (std::size_t i = q.size() - 1; i-- > 0;) {
            x0 = std::min(x0, q[i].x), x1 = std::max(x1, q[i].x);
            y0 = std::min(y0, q[i].y), y1 = std::max(y1, q[i].y);
            if (x1 - x0 > 3 || y1 - y0 > 3) break;
            ++n;
        }
        return n;
    };
    std::size_t n = runFromEnd(p);
    if (n >= 5 && n < p.size()) p.resize(p.size() - n + 1);
    std::reverse(p.begin(), p.end());
    n = runFromEnd(p);
    if (n >= 5 && n < p.size()) p.resize(p.size() - n + 1);
    std::reverse(p.begin(), p.end());
}

Glyph Lightened(const Glyph &g) {
    std::vector<Path> paths;
    for (const Path &p : g.paths)
        if (!OnLineSerif(p) && !CrossSerif(p, g.paths)) paths.push_back(p);
    for (Path &p : paths) {
        TrimSpurs(p);
        TrimBalls(p);
    }
    // A stroke that runs alongside a longer one, never further than a unit
    // and a half from it, is the second half of a thick stroke.
    std::vector<bool> drop(paths.size(), false);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (std::size_t j = 0; j < paths.size() && !drop[i]; ++j) {
            if (i == j || drop[j]) continue;
            double li = PathLength(paths[i]), lj = PathLength(paths[j]);
            if (li > lj || (li == lj && i < j)) continue;
            bool near = std::all_of(paths[i].begin(), paths[i].end(),
                                    [&](Pt q) { return PathDistance(q, paths[j]) <= 1.5; });
            if (near) drop[i] = true;
        }
    }
    Glyph r = g;
    r.paths.clear();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!drop[i]) r.paths.push_back(paths[i]);
    return r;
}

// Hershey fonts by ASCII code.
struct Source {
    std::vector<Glyph> glyphs;
    Glyph operator()(int ascii) const {
        if (ascii < 32 || ascii - 32 >= int(glyphs.size())) Fail("no glyph for code");
        return glyphs[ascii - 32];
    }
};

// --- box drawing ------------------------------------------------------------

struct Cell {
    double width;        // advance
    double top, bottom;  // the line box, so that verticals join from line to line
    double railX, railY; // half the distance between the two lines of a double line
    double fillStep;     // distance of the strokes that fill a block
};

// Each box glyph as polylines over a 5 x 5 grid: x index 0 left edge, 1 left
// rail, 2 middle, 3 right rail, 4 right edge; y likewise from the top. Each
// point is two digits "xy"; points of a polyline are separated by blanks,
// polylines by '|'.
const std::map<int, const char *> BoxShapes = {
    {0xB3, "20 24"},
    {0xB4, "20 24|02 22"},
    {0xB5, "20 24|01 21|03 23"},
    {0xB6, "10 14|30 34|02 12"},
    {0xB7, "02 32 34|12 14"},
    {0xB8, "01 21 24|03 23"},
    {0xB9, "10 11 01|03 13 14|30 34"},
    {0xBA, "10 14|30 34"},
    {0xBB, "01 31 34|03 13 14"},
    {0xBC, "30 33 03|10 11 01"},
    {0xBD, "10 12|30 32 02"},
    {0xBE, "20 23 03|01 21"},
    {0xBF, "02 22 24"},
    {0xC0, "20 22 42"},
    {0xC1, "02 42|20 22"},
    {0xC2, "02 42|22 24"},
    {0xC3, "20 24|22 42"},
    {0xC4, "02 42"},
    {0xC5, "02 42|20 24"},
    {0xC6, "20 24|21 41|23 43"},
    {0xC7, "10 14|30 34|32 42"},
    {0xC8, "10 13 43|30 31 41"},
    {0xC9, "14 11 41|34 33 43"},
    {0xCA, "10 11 01|30 31 41|03 43"},
    {0xCB, "01 41|03 13 14|34 33 43"},
    {0xCC, "10 14|30 31 41|43 33 34"},
    {0xCD, "01 41|03 43"},
    {0xCE, "10 11 01|30 31 41|03 13 14|43 33 34"},
    {0xCF, "20 21|01 41|03 43"},
    {0xD0, "10 12|30 32|02 42"},
    {0xD1, "01 41|03 43|23 24"},
    {0xD2, "02 42|12 14|32 34"},
    {0xD3, "10 12 42|30 32"},
    {0xD4, "20 23 43|21 41"},
    {0xD5, "24 21 41|23 43"},
    {0xD6, "14 12 42|32 34"},
    {0xD7, "10 14|30 34|02 42"},
    {0xD8, "20 24|01 41|03 43"},
    {0xD9, "20 22 02"},
    {0xDA, "24 22 42"},
};

Glyph BoxGlyph(int code, const Cell &c) {
    Glyph g;
    g.left = 0;
    g.right = c.width;
    g.inCell = true;
    double mx = c.width / 2, my = (c.top + c.bottom) / 2;
    const double xs[5] = {0, mx - c.railX, mx, mx + c.railX, c.width};
    const double ys[5] = {c.top, my - c.railY, my, my + c.railY, c.bottom};
    auto fill = [&](double x0, double y0, double x1, double y1) {
        for (double y = y0; y <= y1 + 1e-9; y += c.fillStep)
            g.paths.push_back({{x0, y}, {x1, y}});
    };
    // Dots on a staggered lattice for the shades.
    auto dots = [&](int across, int down) {
        double sx = c.width / across, sy = (c.bottom - c.top) / down;
        for (int j = 0; j < down; ++j)
            for (int i = 0; i < across; ++i) {
                double x = sx * (i + (j % 2 ? 0.75 : 0.25)), y = c.top + sy * (j + 0.5);
                g.paths.push_back({{x, y}});
            }
    };
    auto it = BoxShapes.find(code);
    if (it != BoxShapes.end()) {
        std::stringstream all(it->second);
        std::string part;
        while (std::getline(all, part, '|')) {
            std::stringstream ps(part);
            std::string xy;
            Path p;
            while (ps >> xy)
                p.push_back({xs[xy[0] - '0'], ys[xy[1] - '0']});
            g.paths.push_back(p);
        }
        return g;
    }
    switch (code) {
    case 0xB0:
        dots(2, 4);
        break;
    case 0xB1:
        dots(3, 6);
        break;
    case 0xB2:
        dots(3, 6);
        for (double y = c.top + (c.bottom - c.top) / 6; y < c.bottom; y += (c.bottom - c.top) / 3)
            g.paths.push_back({{0, y}, {c.width, y}});
        break;
    case 0xDB:
        fill(0, c.top, c.width, c.bottom);
        break;
    case 0xDC:
        fill(0, my, c.width, c.bottom);
        break;
    case 0xDD:
        fill(0, c.top, mx, c.bottom);
        break;
    case 0xDE:
        fill(mx, c.top, c.width, c.bottom);
        break;
    case 0xDF:
        fill(0, c.top, c.width, my);
        break;
    default:
        Fail("no box shape");
    }
    return g;
}

// A small filled square centred in the x-height (0xFE in both layouts).
Glyph SquareGlyph(double width, double step) {
    Glyph g;
    g.left = -width / 2;
    g.right = width / 2;
    for (double y = -4; y <= 6 + 1e-9; y += step)
        g.paths.push_back({{-5, y}, {5, y}});
    return g;
}

Glyph HouseGlyph() {
    Glyph g;
    g.left = -9;
    g.right = 9;
    g.paths.push_back({{-6, 9}, {-6, -1}, {0, -7}, {6, -1}, {6, 9}, {-6, 9}});
    return g;
}

Glyph Blank(double width) {
    Glyph g;
    g.left = -width / 2;
    g.right = width / 2;
    return g;
}

// A glyph made smaller and raised (superscripts, ordinal indicators, fractions).
Glyph Small(const Glyph &g, double factor, double dx, double dy) {
    Bounds b = BoundsOf(g);
    return Shift(Scale(g, factor, factor, b.cx(), 9), dx, dy);
}

// Two glyphs side by side, the second after the first's advance minus overlap.
Glyph Pair(const Glyph &a, const Glyph &b, double overlap) {
    Glyph bb = Shift(b, a.right - b.left - overlap, 0);
    Glyph r = Join(a, bb);
    r.left = a.left;
    r.right = bb.right;
    return r;
}

// --- the two layouts ----------------------------------------------------------

struct Layout {
    std::map<int, Glyph> glyphs;
};

// Accents over a base letter; capitals take them higher, above -12.
Glyph Accented(const Glyph &base, std::vector<Path> (*accent)(double, double), bool capital) {
    Bounds b = BoundsOf(base);
    double level = capital ? -14 : -7;
    return WithPaths(base, accent(b.cx(), level));
}

Layout TriplexLayout(const Source &t, const Source &greek, const Source &math) {
    Layout L;
    for (int c = 32; c <= 126; ++c)
        L.glyphs[c] = t(c);
    L.glyphs[127] = HouseGlyph();
    Glyph dotlessI = WithoutAbove(t('i'), -7);
    auto acc = [&](int code, int base, std::vector<Path> (*a)(double, double)) {
        bool capital = base >= 'A' && base <= 'Z';
        L.glyphs[code] = Accented(base == 'i' ? dotlessI : t(base), a, capital);
    };
    auto ced = [&](int code, int base) {
        Glyph g = t(base);
        L.glyphs[code] = WithPaths(g, Cedilla(BoundsOf(g).cx()));
    };
    ced(0x80, 'C');
    acc(0x81, 'u', Diaeresis);
    acc(0x82, 'e', Acute);
    acc(0x83, 'a', Circumflex);
    acc(0x84, 'a', Diaeresis);
    acc(0x85, 'a', Grave);
    acc(0x86, 'a', Ring);
    ced(0x87, 'c');
    acc(0x88, 'e', Circumflex);
    acc(0x89, 'e', Diaeresis);
    acc(0x8A, 'e', Grave);
    acc(0x8B, 'i', Diaeresis);
    acc(0x8C, 'i', Circumflex);
    acc(0x8D, 'i', Grave);
    acc(0x8E, 'A', Diaeresis);
    acc(0x8F, 'A', Ring);
    acc(0x90, 'E', Acute);
    L.glyphs[0x91] = Pair(t('a'), t('e'), 5);
    L.glyphs[0x92] = Pair(t('A'), t('E'), 8);
    acc(0x93, 'o', Circumflex);
    acc(0x94, 'o', Diaeresis);
    acc(0x95, 'o', Grave);
    acc(0x96, 'u', Circumflex);
    acc(0x97, 'u', Grave);
    acc(0x98, 'y', Diaeresis);
    acc(0x99, 'O', Diaeresis);
    acc(0x9A, 'U', Diaeresis);
    {
        Glyph c = t('c');
        double x = BoundsOf(c).cx();
        L.glyphs[0x9B] = WithPaths(c, {{{x, -8}, {x, 12}}});
        L.glyphs[0x9C] = WithPaths(t('L'), {{{-9, -1}, {1, -1}}});
        Glyph y = t('Y');
        L.glyphs[0x9D] = WithPaths(y, {{{-5, 1}, {5, 1}}, {{-5, 4}, {5, 4}}});
    }
    L.glyphs[0x9E] = Pair(t('P'), t('t'), 4);
    L.glyphs[0x9F] = t('f');
    acc(0xA0, 'a', Acute);
    acc(0xA1, 'i', Acute);
    acc(0xA2, 'o', Acute);
    acc(0xA3, 'u', Acute);
    acc(0xA4, 'n', Tilde);
    acc(0xA5, 'N', Tilde);
    L.glyphs[0xA6] = WithPaths(Small(t('a'), 0.6, 0, -8), {{{-4, -1}, {4, -1}}});
    L.glyphs[0xA7] = WithPaths(Small(t('o'), 0.6, 0, -8), {{{-4, -1}, {4, -1}}});
    L.glyphs[0xA8] = Turned(t('?'));
    {
        Glyph notSign = Blank(20);
        notSign.paths = {{{-7, 2}, {-7, -2}, {7, -2}}};
        L.glyphs[0xA9] = notSign;
        notSign.paths = {{{-7, -2}, {7, -2}, {7, 2}}};
        L.glyphs[0xAA] = notSign;
    }
    auto fraction = [&](int num, int den) {
        Glyph a = Small(t(num), 0.5, -3, -8), b = Small(t(den), 0.5, 4, 0);
        Glyph r = Join(a, b);
        r.left = -10;
        r.right = 12;
        return WithPaths(r, {{{5, -12}, {-3, 9}}});
    };
    L.glyphs[0xAB] = fraction('1', '2');
    L.glyphs[0xAC] = fraction('1', '4');
    L.glyphs[0xAD] = Turned(t('!'));
    L.glyphs[0xAE] = Pair(Small(t('<'), 0.6, 0, -2), Small(t('<'), 0.6, 0, -2), 6);
    L.glyphs[0xAF] = Pair(Small(t('>'), 0.6, 0, -2), Small(t('>'), 0.6, 0, -2), 6);

    Cell cell{24, -16, 16, 3, 3, 0.75};
    for (int c = 0xB0; c <= 0xDF; ++c)
        L.glyphs[c] = BoxGlyph(c, cell);

    // Greek in the Hershey layout: Latin key of each letter.
    const std::pair<int, int> greekAt[] = {
        {0xE0, 'a'}, {0xE1, 'b'}, {0xE2, 'C'}, {0xE3, 'p'}, {0xE4, 'R'}, {0xE5, 'r'}, {0xE6, 'l'},
        {0xE7, 's'}, {0xE8, 'U'}, {0xE9, 'H'}, {0xEA, 'X'}, {0xEB, 'd'}, {0xED, 'u'}, {0xEE, 'e'}};
    for (auto [code, key] : greekAt)
        L.glyphs[code] = greek(key);
    L.glyphs[0xEC] = math(95);  // infinity
    L.glyphs[0xEF] = math(103); // intersection
    L.glyphs[0xF0] = math(64);  // identical to
    L.glyphs[0xF1] = math(33);  // plus-minus
    L.glyphs[0xF2] = math(39);  // greater or equal
    L.glyphs[0xF3] = math(38);  // less or equal
    {
        Glyph top = Blank(16), bottom = Blank(16);
        top.paths = {{{0, 16}, {0, -12}, {1, -14}, {3, -15}, {5, -14}}};
        bottom.paths = {{{0, -16}, {0, 12}, {-1, 14}, {-3, 15}, {-5, 14}}};
        L.glyphs[0xF4] = top;
        L.glyphs[0xF5] = bottom;
    }
    L.glyphs[0xF6] = math(120); // division
    {
        Glyph tilde = t('~');
        L.glyphs[0xF7] = Join(Shift(tilde, 0, -2.5), Shift(tilde, 0, 2.5));
    }
    L.glyphs[0xF8] = math(96); // degree
    L.glyphs[0xF9] = math(36); // bullet
    {
        Glyph dot = Blank(10);
        dot.paths = {Dot(0, -1.5, 0.6)};
        L.glyphs[0xFA] = dot;
    }
    L.glyphs[0xFB] = math(98); // square root
    L.glyphs[0xFC] = Small(t('n'), 0.6, 0, -9);
    L.glyphs[0xFD] = Small(t('2'), 0.5, 0, -10);
    L.glyphs[0xFE] = SquareGlyph(16, 0.75);
    return L;
}

constexpr double SmallTop = -12.5;  // line box of the small font
constexpr double SmallHeight = 30;  // line pitch in units
constexpr double SmallCell = 17;    // advance of every glyph
constexpr double SmallMaxBody = 11; // wider letters are narrowed to this
constexpr double SmallXHeight = -7; // lower case is raised from -5 to here

Layout SmallLayout(const Source &s, const Source &cyrA, const Source &cyrB) {
    Layout L;
    for (int c = 32; c <= 126; ++c)
        L.glyphs[c] = s(c);
    L.glyphs[127] = HouseGlyph();
    // А..Щ and а..щ: in the first Cyrillic file at A..Z and a..z.
    for (int k = 0; k < 26; ++k) {
        int upper = 0x80 + k, lower = k < 16 ? 0xA0 + k : 0xE0 + (k - 16);
        L.glyphs[upper] = Lightened(cyrA('A' + k));
        L.glyphs[lower] = Lightened(cyrA('a' + k));
    }
    // Ъ Ы Ь Э Ю Я and their small letters: in the second file's keyboard layout.
    const int upperKeys[6] = {93, 36, 95, 67, 85, 94};
    const int lowerKeys[6] = {124, 38, 126, -1, 117, 125};
    for (int k = 0; k < 6; ++k) {
        L.glyphs[0x9A + k] = Lightened(cyrB(upperKeys[k]));
        if (lowerKeys[k] > 0) L.glyphs[0xEA + k] = Lightened(cyrB(lowerKeys[k]));
    }
    // The small э of the file is a capital; made from it at the x-height.
    L.glyphs[0xED] = Scale(Lightened(cyrB(67)), 1, 14.0 / 21.0, 0, 9);
    // Capitals with marks are made lower so that the marks stay in the line.
    auto lowCap = [](const Glyph &g) { return Scale(g, 1, 17.0 / 21.0, 0, 9); };
    Glyph ie = Lightened(cyrA('F')), ieSmall = Lightened(cyrA('f'));
    L.glyphs[0xF0] = WithPaths(lowCap(ie), Diaeresis(BoundsOf(ie).cx(), -10));
    L.glyphs[0xF1] = Accented(ieSmall, Diaeresis, false);
    Glyph e = L.glyphs[0x9D], eSmall = L.glyphs[0xED];
    L.glyphs[0xF2] = Mirrored(e);
    L.glyphs[0xF3] = Mirrored(eSmall);
    Glyph bigI = s('I'), dotlessI = WithoutAbove(s('i'), -7);
    L.glyphs[0xF4] = WithPaths(lowCap(bigI), Diaeresis(BoundsOf(bigI).cx(), -10));
    L.glyphs[0xF5] = Accented(dotlessI, Diaeresis, false);
    Glyph u = Lightened(cyrA('T')), uSmall = Lightened(cyrA('t'));
    L.glyphs[0xF6] = WithPaths(lowCap(u), Breve(BoundsOf(u).cx(), -9.5));
    L.glyphs[0xF7] = Accented(uSmall, Breve, false);
    {
        Glyph deg = Blank(14);
        deg.paths = Ring(0, -7);
        L.glyphs[0xF8] = deg;
        Glyph bullet = Blank(14);
        bullet.paths = {Dot(0, 2, 1.5), Dot(0, 2, 0.7)};
        L.glyphs[0xF9] = bullet;
        Glyph dot = Blank(14);
        dot.paths = {Dot(0, 2, 0.6)};
        L.glyphs[0xFA] = dot;
        Glyph root = Blank(14);
        root.paths = {{{-6, 1}, {-4, 0}, {-1, 8}, {5, -12}}};
        L.glyphs[0xFB] = root;
        Glyph n = s('N'), o = Small(s('o'), 0.6, 0, -6);
        Glyph numero = Pair(n, o, 8);
        numero.paths.push_back({{7, 0}, {13, 0}});
        L.glyphs[0xFC] = numero;
        Glyph currency = Blank(14);
        Path ring;
        for (int k = 0; k <= 12; ++k)
            ring.push_back({3.5 * std::cos(k * M_PI / 6), 1 + 3.5 * std::sin(k * M_PI / 6)});
        currency.paths = {ring,
                          {{-6, -4}, {-3.5, -1.5}},
                          {{6, -4}, {3.5, -1.5}},
                          {{-6, 6}, {-3.5, 3.5}},
                          {{6, 6}, {3.5, 3.5}}};
        L.glyphs[0xFD] = currency;
    }
    L.glyphs[0xFE] = SquareGlyph(14, 2);
    L.glyphs[0xFF] = Blank(16);
    Cell cell{SmallCell, SmallTop, SmallTop + SmallHeight, 3, 4, 3};
    for (int c = 0xB0; c <= 0xDF; ++c)
        L.glyphs[c] = BoxGlyph(c, cell);
    return L;
}

// Fits a glyph of the small font into its cell and its line: the lower case
// raised, marks above the capitals and descenders brought into the line,
// wide letters narrowed, the body centred.
Glyph FitSmall(const Glyph &g) {
    if (g.inCell) return g;
    auto y = [](double v) {
        // x-height raised: [-12,-5] -> [-12,-7], [-5,9] -> [-7,9]
        if (v >= -5)
            v = SmallXHeight + (v + 5) * (9 - SmallXHeight) / 14;
        else if (v >= -12)
            v = -12 + (v + 12) * (SmallXHeight + 12) / 7;
        if (v > 9) v = 9 + (v - 9) * 0.55; // short descenders
        return v;
    };
    Glyph r = MapPoints(g, [&](Pt q) { return Pt{q.x, y(q.y)}; });
    Bounds b = BoundsOf(r);
    if (!b.empty() && b.y0 < SmallTop + 0.5) // a mark above the line: squeeze from the baseline
        r = Scale(r, 1, (9 - (SmallTop + 0.5)) / (9 - b.y0), 0, 9);
    b = BoundsOf(r);
    if (!b.empty() && b.x1 - b.x0 > SmallMaxBody)
        r = Scale(r, SmallMaxBody / (b.x1 - b.x0), 1, b.cx(), 0);
    b = BoundsOf(r);
    double shift = SmallCell / 2 - (b.empty() ? 0 : b.cx());
    r = Shift(r, shift, 0);
    r.left = 0;
    r.right = SmallCell;
    return r;
}

int Q(double units) {
    return static_cast<int>(std::lround(units * 4));
}

struct FontSpec {
    const char *symbol, *name;
    int first, last;
    double top, lineHeight;
    int alongNum, alongDen, acrossNum, acrossDen;
};

void Emit(std::ostream &out, const FontSpec &f, const Layout &L, bool fit) {
    std::vector<std::string> glyphRows;
    std::ostringstream pts;
    std::size_t count = 0;
    for (int c = f.first; c <= f.last; ++c) {
        auto it = L.glyphs.find(c);
        if (it == L.glyphs.end()) Fail(std::string(f.name) + ": no glyph for " + std::to_string(c));
        Glyph g = fit ? FitSmall(it->second) : it->second;
        // STROKE_FONT_DUMP=code prints a glyph's strokes before fitting, for tuning.
        if (const char *dump = std::getenv("STROKE_FONT_DUMP"); dump && std::atoi(dump) == c) {
            for (const Path &p : it->second.paths) {
                for (Pt q : p)
                    std::fprintf(stderr, "(%g,%g) ", q.x, q.y);
                std::fprintf(stderr, "\n");
            }
        }
        std::size_t first = count;
        for (const Path &p : g.paths) {
            for (Pt q : p) {
                pts << '{' << Q(q.x - g.left) << ',' << Q(q.y - f.top) << "},";
                ++count;
            }
            pts << "{PenUp,0},\n";
            ++count;
        }
        if (count - first > 65535) Fail("glyph too long");
        glyphRows.push_back("{" + std::to_string(Q(g.right - g.left)) + "," +
                            std::to_string(first) + "," + std::to_string(count - first) + "}");
    }
    out << "const StrokePoint " << f.symbol << "Points[] = {\n" << pts.str() << "};\n";
    out << "const StrokeGlyph " << f.symbol << "Glyphs[] = {\n";
    for (auto &r : glyphRows)
        out << r << ",\n";
    out << "};\n";
}

void EmitRecord(std::ostream &out, const FontSpec &f, const char *var) {
    out << "extern const StrokeFontData " << var << ";\n";
    out << "const StrokeFontData " << var << " = {\"" << f.name << "\", " << f.first << ", "
        << f.last << ", " << Q(f.lineHeight) << ", " << f.alongNum << ", " << f.alongDen << ", "
        << f.acrossNum << ", " << f.acrossDen << ", " << f.symbol << "Glyphs, " << f.symbol
        << "Points};\n";
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) Fail("usage: stroke_font_gen HERSHEY_DIR OUTPUT.cpp");
    std::string dir = argv[1];
    Source triplex{ReadJhf(dir + "/rowmant.jhf")}, simplex{ReadJhf(dir + "/rowmans.jhf")};
    Source greek{ReadJhf(dir + "/greekc.jhf")}, math{ReadJhf(dir + "/mathlow.jhf")};
    Source cyrA{ReadJhf(dir + "/cyrilc_1.jhf")}, cyrB{ReadJhf(dir + "/cyrillic.jhf")};

    // Scales in pixels per quarter unit per size step: the triplex title is
    // 1.2 px a unit at size 4; the small font is 0.2 px a unit down and
    // 4/15 px a unit along the line at size 3: a 6-pixel line, a 4.5-pixel
    // cell, so 50 lines and 100 characters fit the page area.
    const FontSpec trip{"Triplex", "TRIP", 32, 254, -16, 32, 3, 40, 3, 40};
    const FontSpec litt{"Small", "LITT", 32, 255, SmallTop, SmallHeight, 1, 45, 1, 60};

    std::ostringstream out;
    out << "// Generated by stroke_font_gen from the Hershey fonts. Do not edit.\n"
        << "#include \"ui/graphics/stroke_font.h\"\n\nnamespace {\n";
    Emit(out, trip, TriplexLayout(triplex, greek, math), false);
    Emit(out, litt, SmallLayout(simplex, cyrA, cyrB), true);
    out << "} // namespace\n\n";
    EmitRecord(out, trip, "TriplexFontData");
    EmitRecord(out, litt, "SmallFontData");

    std::string tmp = std::string(argv[2]) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << out.str();
        if (!f) Fail("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), argv[2]) != 0) Fail("cannot write " + std::string(argv[2]));
    return 0;
}
