/*
 * Picks a terminal's answers about pictures out of a buffer that may also hold keys.
 * TakeGraphicsReplies and TakeSixelLimitReply cut out the answers they know and return true only
 * once the device attributes' answer, asked for last, is there. After a false the same buffer can
 * be added to and passed again: what was found stays in the result struct, which must therefore be
 * initialised before the first call. PlausiblePixelSize chooses one size from the claims.
 */
#include "ui/terminal/graphics_replies.h"

#include "ui/terminal/device_attributes.h"

#include <cstdint>

// The i=31 here must agree with the number TakeKitty looks for, or the answer is removed without
// being noted.
const char TerminalGraphicsQuestion[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
                                        "\x1b[14t\x1b[16t\x1b[c";
const char MultiplexedGraphicsQuestion[] = "\x1b[14t\x1b[16t\x1b[c";
const char SixelLimitQuestion[] = "\x1b[?2;1;0S\x1b[c";

namespace {
// "Esc _ G ... Esc \" answers of the query's image number 31.
void TakeKitty(std::string &bytes, TerminalGraphics &g) {
    for (std::size_t p = bytes.find("\x1b_G"); p != std::string::npos;
         p = bytes.find("\x1b_G", p)) {
        const std::size_t end = bytes.find("\x1b\\", p);
        // An answer without its end yet stays in the buffer for a later call.
        if (end == std::string::npos) return;
        const std::string body = bytes.substr(p + 3, end - p - 3);
        const std::size_t semi = body.find(';');
        // For "i=31;OK" semi is 4 and the two characters after it decide; an error text there
        // means no kitty graphics.
        if (body.rfind("i=31", 0) == 0 && semi != std::string::npos)
            g.kitty = body.compare(semi + 1, 2, "OK") == 0;
        bytes.erase(p, end + 2 - p);
    }
}

// "Esc [ kind ; a ; b t" for kind 4 (text area) and 6 (cell).
void TakeSizes(std::string &bytes, TerminalGraphics &g) {
    for (std::size_t p = bytes.find("\x1b["); p != std::string::npos;) {
        std::size_t i = p + 2;
        int n[3] = {0, 0, 0}, count = 0;
        bool digits = false;
        for (; i < bytes.size() && count < 3; ++i) {
            const char c = bytes[i];
            if (c >= '0' && c <= '9') {
                // Growth stops at six digits, so a long run of digits cannot overflow the int.
                if (n[count] < 100000) n[count] = n[count] * 10 + (c - '0');
                digits = true;
            } else if (c == ';' && digits) {
                ++count;
                digits = false;
            } else {
                if (c == 't' && digits) ++count;
                break;
            }
        }
        // "Esc [ 4 ; 600 ; 800 t" gives count 3 and n = {4, 600, 800}: the height comes before the
        // width.
        if (i < bytes.size() && bytes[i] == 't' && count == 3 && (n[0] == 4 || n[0] == 6)) {
            if (n[0] == 4) {
                g.areaHeight = n[1];
                g.areaWidth = n[2];
            } else {
                g.cellHeight = n[1];
                g.cellWidth = n[2];
            }
            bytes.erase(p, i + 1 - p);
            p = bytes.find("\x1b[", p);
        } else {
            // Not a size answer, perhaps a key's sequence: it is left in place and the search goes
            // on behind it.
            p = bytes.find("\x1b[", p + 1);
        }
    }
}
} // namespace

bool TakeGraphicsReplies(std::string &bytes, TerminalGraphics &g) {
    TakeKitty(bytes, g);
    TakeSizes(bytes, g);
    DeviceAttributesReply reply{0, 0, false};
    if (!FindDeviceAttributesReply(bytes, reply)) return false;
    g.sixel = reply.sixel;
    g.answered = true;
    bytes.erase(reply.at, reply.length);
    return true;
}

namespace {
bool Plausible(std::int64_t w, std::int64_t h) {
    return w > 0 && h > 0 && w <= MaxPictureSide && h <= MaxPictureSide;
}
} // namespace

bool PlausiblePixelSize(const PixelSizeClaims &c, int &width, int &height) {
    // In order of preference. The products are made in 64 bits, since a six-digit cell side times
    // the columns can exceed an int. Cells of 10 x 20 on 80 x 25 give 800 x 500.
    const std::int64_t claims[3][2] = {
        {c.kernelWidth, c.kernelHeight},
        {std::int64_t(c.cellWidth) * c.cols, std::int64_t(c.cellHeight) * c.rows},
        {c.areaWidth, c.areaHeight}};
    if (c.cols <= 0 || c.rows <= 0) return false;
    for (const auto &claim : claims) {
        // A claim is taken or passed over as a pair, so a width never goes with another claim's
        // height.
        if (!Plausible(claim[0], claim[1])) continue;
        width = static_cast<int>(claim[0]);
        height = static_cast<int>(claim[1]);
        return true;
    }
    return false;
}

bool TakeSixelLimitReply(std::string &bytes, SixelLimitReply &r) {
    // "Esc [ ? 2 ; status ; w ; h S"; a status other than 0 tells no size.
    for (std::size_t p = bytes.find("\x1b[?2;"); p != std::string::npos;) {
        std::size_t i = p + 5;
        int n[3] = {0, 0, 0}, count = 0;
        bool digits = false;
        for (; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c >= '0' && c <= '9' && count < 3) {
                if (n[count] < 100000) n[count] = n[count] * 10 + (c - '0');
                digits = true;
            } else if (c == ';' && digits && count < 2) {
                ++count;
                digits = false;
            } else {
                break;
            }
        }
        // A device attributes answer can begin with the same bytes but ends in c, so it fails here
        // and is left for the search below.
        if (i < bytes.size() && bytes[i] == 'S' && digits) {
            // "Esc [ ? 2 ; 0 ; 1000 ; 800 S" has status 0 and count 2, giving 1000 x 800. Other
            // complete answers are still removed, but leave r's size alone.
            if (n[0] == 0 && count == 2) {
                r.width = n[1];
                r.height = n[2];
            }
            bytes.erase(p, i + 1 - p);
            p = bytes.find("\x1b[?2;", p);
        } else {
            p = bytes.find("\x1b[?2;", p + 1);
        }
    }
    DeviceAttributesReply da{0, 0, false};
    if (!FindDeviceAttributesReply(bytes, da)) return false;
    bytes.erase(da.at, da.length);
    r.answered = true;
    return true;
}
