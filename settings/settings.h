// The working modes: one global record, its defaults and the settings file
// PFBK.SET (a 58-byte signature followed by the record exactly as it lies in
// memory, 187 bytes in all).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/short_string.h"

// The byte in HeadText that marks where the page number goes.
constexpr char NumberPlaceholder = 0x10;

struct SettingsRecord {
    std::uint8_t NumberOffset; // numbering start minus one
    std::uint8_t NumberPages;  // boolean: pages carry a number
    std::uint8_t LeftMargin;   // blanks before every body line
    ShortString<117> HeadText; // running-head text
    std::uint8_t HeadAlign;    // 0 left, 1 right, 2 centre
    std::uint8_t HeadAtTop;    // boolean: head above the body
    std::uint8_t LineWidth;    // width every page line is padded to
    std::uint8_t LinesPerPage; // text lines cut into one page
    std::uint8_t Reserved1;
    std::uint8_t NoNumberOnFirstPage; // boolean
    std::uint8_t Reserved2;
    std::uint8_t UnderlineHead; // boolean
};
static_assert(sizeof(SettingsRecord) == 129);
static_assert(offsetof(SettingsRecord, NumberOffset) == 0);
static_assert(offsetof(SettingsRecord, NumberPages) == 1);
static_assert(offsetof(SettingsRecord, LeftMargin) == 2);
static_assert(offsetof(SettingsRecord, HeadText) == 3);
static_assert(offsetof(SettingsRecord, HeadAlign) == 121);
static_assert(offsetof(SettingsRecord, HeadAtTop) == 122);
static_assert(offsetof(SettingsRecord, LineWidth) == 123);
static_assert(offsetof(SettingsRecord, LinesPerPage) == 124);
static_assert(offsetof(SettingsRecord, Reserved1) == 125);
static_assert(offsetof(SettingsRecord, NoNumberOnFirstPage) == 126);
static_assert(offsetof(SettingsRecord, Reserved2) == 127);
static_assert(offsetof(SettingsRecord, UnderlineHead) == 128);

extern SettingsRecord Settings;

constexpr std::size_t SettingsSignatureSize = 58;
constexpr std::size_t SettingsFileSize = SettingsSignatureSize + sizeof(SettingsRecord);
extern const std::uint8_t SettingsSignature[SettingsSignatureSize];

// The file's name; tests point it elsewhere.
extern std::string SettingsFileName;

// Why a settings file's bytes were not taken.
enum class SettingsProblem : std::uint8_t {
    None,
    CannotRead, // shorter than the signature or than signature + record
    BadData,    // a foreign signature, or a record the program cannot use
};

void SetDefaultSettings(SettingsRecord &r);
void SetDefaultSettings();

// Whether every field of r is one the program can work with.
bool SettingsUsable(const SettingsRecord &r);
// Field for field; the bytes of the head-text slot past its length carry no
// meaning and are not compared.
bool SameSettings(const SettingsRecord &a, const SettingsRecord &b);

// The pure core of LoadSettings: takes the first 187 bytes of a file's
// contents. On success out holds the record; otherwise out holds the
// defaults and problem says why.
bool ParseSettingsFile(const std::uint8_t *data, std::size_t n, SettingsRecord &out,
                       SettingsProblem &problem);
// The 187 bytes SaveSettings writes for r (HeadText's unused bytes as zeros).
void BuildSettingsFile(const SettingsRecord &r, std::uint8_t out[SettingsFileSize]);

// Whether the file is there (stat): start-up loads it, or takes the defaults.
bool SettingsFileExists();
// Fills Settings from the file; every problem is shown in the error box and
// leaves the defaults (a failed close after a good read keeps what was read).
void LoadSettings();
// Writes the file from Settings; problems are shown in the error box, and a
// failed save leaves an existing file as it was.
void SaveSettings();

// The system calls the file operations go through, so that tests can make
// them fail as a full disk or a faulty close would.
struct SettingsFileOps {
    long (*write)(int fd, const void *buf, std::size_t n);
    int (*close)(int fd);
};
extern SettingsFileOps SettingsIo;
void UseDefaultSettingsIo();
