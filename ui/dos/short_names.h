// DOS 8.3 names for host names: what fits is kept (upper-cased), what does
// not gets a VFAT-style alias (LONGNA~1.TXT) unique within its directory.
// Pure: no file system here.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The CP866 form of a host name, read as UTF-8. Each piece of bad UTF-8 that
// the decoder drops, and each character without a CP866 form, becomes '_'
// and clears lossless.
std::string HostNameToCp866(const std::string &hostName, bool &lossless);

// True when a CP866 text is a valid DOS name: 1 to 8 name characters,
// optionally a dot and 1 to 3 extension characters. Letter case is not
// looked at.
bool IsValidShortName(const std::string &cp866);

// The short names of the entries of one directory. Names are handed out in
// a fixed order so that the result depends only on the set of names:
// names that are already upper-case 8.3 names first, then names given out
// before (previous, keyed by host name) that are still free, then other
// names that fit once upper-cased, then aliases in the byte order of the
// host names. The result is parallel to hostNames.
std::vector<std::string> AssignShortNames(const std::vector<std::string> &hostNames,
                                          const std::map<std::string, std::string> &previous);

// What decides which names of a directory a name's short name depends on:
// the first letters of its alias (at most 6, upper case, up to a '~'). A
// name whose alias keeps these letters meets only the names of the same
// key: every short name of any other entry differs from it. The host form
// reads a name as it is on disk, quickly where it is plain ASCII.
constexpr std::size_t AliasKeyLength = 6;
std::string AliasKey(const std::string &cp866);
std::string AliasKeyOfHostName(const char *hostName, std::size_t length);
// Whether a host name's alias key is key, told from its first letters.
bool HostNameHasAliasKey(const char *hostName, std::size_t length, const std::string &key);

// The short name of a host name seen alone (its directory cannot be read,
// or it does not exist yet): the name itself when it fits, else its ~1 alias.
std::string LoneShortName(const std::string &hostName);

// The same for a part of a DOS path (CP866) that names nothing on disk.
std::string ShortenDosPart(const std::string &cp866);

// DOS wildcard match of a short name against a pattern such as "*.*",
// "*.TXT" or "A?C"; case is not looked at. A pattern without a dot matches
// names without an extension only, except "*", which matches all.
bool MatchesDosPattern(const std::string &shortName, const std::string &pattern);
