#include "ui/dos/short_names.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "base/cp866.h"
#include "base/strings.h"
#include "base/utf8.h"

namespace {

// The dot is refused as well, which lets IsValidShortName reject a second dot; the callers deal
// with the first one themselves.
bool IsShortNameChar(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return true;
    if (b >= 'a' && b <= 'z') return true;
    if (b >= '0' && b <= '9') return true;
    if (b >= 0x80 && b < 0xFF) return true; // 0xFF is the no-break space
    switch (b) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~':
        return true;
    default:
        return false;
    }
}

// Blanks vanish from an alias, as on VFAT; other characters a short name
// cannot hold become '_'.
std::string CleanAliasPart(const std::string &s, bool dropDots) {
    std::string out;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // Must come before the test below, which would turn these characters into '_'.
        if (b == ' ' || b == 0xFF || (dropDots && b == '.')) continue;
        out += IsShortNameChar(b) ? c : '_';
    }
    return UpperCase(out);
}

struct Basis {
    std::string base; // at most 8
    std::string ext;  // at most 3
};

Basis AliasBasis(const std::string &cp866) {
    // Leading dots go first, so ".bashrc" gets the base BASHRC and no extension. A name of dots
    // alone leaves an empty string.
    std::size_t start = cp866.find_first_not_of('.');
    const std::string s = start == std::string::npos ? std::string() : cp866.substr(start);
    // The last dot starts the extension: "a.tar.gz" gives ATAR and GZ.
    const std::size_t dot = s.rfind('.');
    Basis b;
    if (dot == std::string::npos) {
        b.base = CleanAliasPart(s, true);
    } else {
        b.base = CleanAliasPart(s.substr(0, dot), true);
        b.ext = CleanAliasPart(s.substr(dot + 1), true);
    }
    // An alias needs a base: a name of dots alone becomes "_~1".
    if (b.base.empty()) b.base.push_back('_');
    b.base = Cut(b.base, 8);
    b.ext = Cut(b.ext, 3);
    return b;
}

std::string AliasName(const Basis &b, unsigned n) {
    const std::string digits = std::to_string(n);
    // Base, '~' and digits together take at most 8 characters: 12 leaves 5 for the base, as in
    // LONGN~12. From seven digits on nothing is kept, which also stops the subtraction from
    // wrapping below zero.
    const std::size_t keep = digits.size() >= 7 ? 0 : 7 - digits.size();
    std::string out = Cut(b.base, keep) + "~" + digits;
    if (!b.ext.empty()) out += "." + b.ext;
    return out;
}

bool GlobMatch(const char *s, const char *p) {
    // Iterative match with one back-track point for the last '*'.
    const char *star = nullptr, *resume = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p == '?' || (*p && UpperCaseChar(*p) == UpperCaseChar(*s))) {
            ++p, ++s;
        } else if (star) {
            // The last '*' takes in one more character and matching restarts behind it. For "ABAC"
            // against "*AC" the try at the first A fails on B, and the one at the second A
            // succeeds.
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    // A '*' may stand for nothing, so "A*" matches "A".
    while (*p == '*')
        ++p;
    return *p == '\0';
}

std::string KeyOfBase(const std::string &base) {
    return base.substr(0, std::min(base.find('~'), AliasKeyLength));
}

} // namespace

std::string AliasKey(const std::string &cp866) {
    return KeyOfBase(AliasBasis(cp866).base);
}

namespace {
// Where an ASCII name's alias base lies: after the leading dots and before
// the last dot (the whole rest where there is none).
void AsciiAliasBase(const char *hostName, std::size_t length, std::size_t &start,
                    std::size_t &end) {
    start = 0;
    while (start < length && hostName[start] == '.')
        ++start;
    end = length;
    while (end > start && hostName[end - 1] != '.')
        --end;
    end = end > start ? end - 1 : length;
}
} // namespace

std::string AliasKeyOfHostName(const char *hostName, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(hostName[i]) >= 0x80) {
            bool lossless;
            return AliasKey(HostNameToCp866(std::string(hostName, length), lossless));
        }
    // ASCII stands for itself in CP866: the alias's base is what lies after
    // the leading dots and before the last dot, less blanks and dots, the
    // characters a short name cannot hold as '_', in upper case.
    std::size_t start, end;
    AsciiAliasBase(hostName, length, start, end);
    std::string key;
    bool any = false;
    for (std::size_t i = start; i < end && key.size() < AliasKeyLength; ++i) {
        const auto b = static_cast<unsigned char>(hostName[i]);
        if (b == ' ' || b == '.') continue;
        any = true;
        if (b == '~') break;
        key += UpperCaseChar(IsShortNameChar(b) ? static_cast<char>(b) : '_');
    }
    return any ? key : "_";
}

bool HostNameHasAliasKey(const char *hostName, std::size_t length, const std::string &key) {
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(hostName[i]) >= 0x80)
            return AliasKeyOfHostName(hostName, length) == key;
    // As AliasKeyOfHostName, given up at the first letter that differs.
    std::size_t start, end;
    AsciiAliasBase(hostName, length, start, end);
    std::size_t made = 0;
    bool any = false;
    for (std::size_t i = start; i < end && made < AliasKeyLength; ++i) {
        const auto b = static_cast<unsigned char>(hostName[i]);
        if (b == ' ' || b == '.') continue;
        any = true;
        if (b == '~') break;
        const char c = UpperCaseChar(IsShortNameChar(b) ? static_cast<char>(b) : '_');
        if (made >= key.size() || key[made] != c) return false;
        ++made;
    }
    return any ? made == key.size() : key == "_";
}

std::string HostNameToCp866(const std::string &hostName, bool &lossless) {
    lossless = true;
    std::string out;
    out.reserve(hostName.size());
    std::size_t pos = 0;
    while (pos < hostName.size()) {
        char32_t cp;
        // The loop ends only because the decoder moves pos forward on bad input too.
        if (!Utf8Next(hostName, pos, cp)) {
            lossless = false;
            out += '_';
            continue;
        }
        const int b = UnicodeToCp866(cp);
        if (b < 0) {
            lossless = false;
            out += '_';
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

bool IsValidShortName(const std::string &cp866) {
    const std::size_t dot = cp866.find('.');
    const std::size_t baseLen = dot == std::string::npos ? cp866.size() : dot;
    // A name with a leading dot has a base of length 0 and fails here; "A." fails below on its
    // empty extension.
    if (baseLen < 1 || baseLen > 8) return false;
    if (dot != std::string::npos) {
        const std::size_t extLen = cp866.size() - dot - 1;
        if (extLen < 1 || extLen > 3) return false;
    }
    for (std::size_t i = 0; i < cp866.size(); ++i)
        if (i != dot && !IsShortNameChar(static_cast<unsigned char>(cp866[i]))) return false;
    return true;
}

std::vector<std::string> AssignShortNames(const std::vector<std::string> &hostNames,
                                          const std::map<std::string, std::string> &previous) {
    const std::size_t n = hostNames.size();
    std::vector<std::string> result(n);
    std::vector<std::string> fitted(n); // upper-cased CP866 form of names that fit
    // Each name handed out goes in here; a failed insert means another entry already has it.
    std::set<std::string> taken;

    // Upper-case 8.3 names are their own short names, whatever came before.
    for (std::size_t i = 0; i < n; ++i) {
        bool lossless;
        const std::string cp = HostNameToCp866(hostNames[i], lossless);
        // A name that lost characters is not taken as fitting: different names could end in the
        // same text with '_' in it. It gets an alias instead.
        if (!lossless || !IsValidShortName(cp)) continue;
        fitted[i] = UpperCase(cp);
        if (fitted[i] == cp && taken.insert(cp).second) result[i] = cp;
    }
    // Names given out before stay as they were, so an alias the user has
    // seen keeps naming the same file while the directory changes.
    for (std::size_t i = 0; i < n; ++i) {
        if (!result[i].empty()) continue;
        auto it = previous.find(hostNames[i]);
        // The old name is lost when a file that really bears it has claimed it in the first pass;
        // the entry then goes on to the passes below.
        if (it != previous.end() && taken.insert(it->second).second) result[i] = it->second;
    }
    // Names that fit once upper-cased, in the order given.
    for (std::size_t i = 0; i < n; ++i) {
        if (result[i].empty() && !fitted[i].empty() && taken.insert(fitted[i]).second)
            result[i] = fitted[i];
    }
    // Aliases for the rest. The next number to try is kept per basis, so a
    // directory of many similar names costs no more than a few tries each.
    std::unordered_map<std::string, unsigned> nextNumber;
    for (std::size_t i = 0; i < n; ++i) {
        if (!result[i].empty()) continue;
        bool lossless;
        const Basis b = AliasBasis(HostNameToCp866(hostNames[i], lossless));
        // Neither part contains a dot, so the joined key is unambiguous. A new key starts at 0,
        // which becomes 1.
        unsigned &k = nextNumber[b.base + '.' + b.ext];
        if (k == 0) k = 1;
        for (;; ++k) {
            std::string candidate = AliasName(b, k);
            // The counter alone does not make a name free: a real file may be called LONGNA~1.TXT,
            // and other bases can be cut to the same six letters. Then the next number is tried.
            if (taken.insert(candidate).second) {
                result[i] = std::move(candidate);
                // The next name with this basis starts behind the number just used.
                ++k;
                break;
            }
        }
    }
    return result;
}

std::string LoneShortName(const std::string &hostName) {
    bool lossless;
    const std::string cp = HostNameToCp866(hostName, lossless);
    if (lossless && IsValidShortName(cp)) return UpperCase(cp);
    return AliasName(AliasBasis(cp), 1);
}

std::string ShortenDosPart(const std::string &cp866) {
    if (IsValidShortName(cp866)) return UpperCase(cp866);
    return AliasName(AliasBasis(cp866), 1);
}

bool MatchesDosPattern(const std::string &shortName, const std::string &pattern) {
    // Without this "*" would have an empty extension pattern and match only names without an
    // extension.
    if (pattern == "*") return true;
    const std::size_t nd = shortName.find('.');
    const std::string nameBase = shortName.substr(0, nd);
    const std::string nameExt = nd == std::string::npos ? std::string() : shortName.substr(nd + 1);
    const std::size_t pd = pattern.find('.');
    const std::string patBase = pattern.substr(0, pd);
    const std::string patExt = pd == std::string::npos ? std::string() : pattern.substr(pd + 1);
    // Base and extension are matched apart, which is why "*.*" also finds README: its empty
    // extension matches '*'.
    return GlobMatch(nameBase.c_str(), patBase.c_str()) &&
           GlobMatch(nameExt.c_str(), patExt.c_str());
}
