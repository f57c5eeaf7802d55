// Any bytes as the contents of PFBK.SET.
//
// A record that is taken must be one the whole program can work with: it
// survives a save and a load unchanged, every page line and running head
// built with it stays within its slot and the printer's line, and the modes
// dialog shows it and gives it back as it was (Enter) or restores it (Esc).
// A record that is refused leaves the defaults, with the right reason.
#include <cstring>

#include "document/page_buffer.h"
#include "document/running_head.h"
#include "fuzz/fuzz_support.h"
#include "output/escp/escp_composer.h"
#include "output/print_run.h"
#include "session/window_set.h"
#include "settings/option_groups.h"
#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

void PushEsc() {
    HeadlessPushKey(Key::Esc);
}

// Fills both page images with the longest lines a page can hold.
void FullPages() {
    for (int side = 0; side < 2; ++side)
        for (int slot = 1; slot <= PageSlotCount; ++slot)
            PageSlot(side, slot).assign(std::string(MaxLineChars, static_cast<char>('A' + side)));
}

void CheckPagesBuiltWith(const SettingsRecord &r) {
    Settings = r;
    const PageGeometry g = CurrentPageGeometry();
    const int head = g.headSlot;
    FUZZ_CHECK(head >= 1 && head <= PageSlotCount && g.slots <= PageSlotCount, "head slot %d",
               head);
    FUZZ_CHECK(head == 1 || head == g.bodyLines + 4, "head slot %d with %d lines", head,
               g.bodyLines);
    for (std::uint16_t page : {1, 2, 899, 900}) {
        FullPages();
        PutHeadLine(page, 0);
        PutHeadLine(page, 1);
        for (int side = 0; side < 2; ++side)
            for (int slot = 1; slot <= PageSlotCount; ++slot) {
                FUZZ_CHECK(PageSlot(side, slot).len <= MaxLineChars, "slot %d: %u characters", slot,
                           PageSlot(side, slot).len);
                FUZZ_CHECK(OutputLine(slot, side).size() <= 255, "printed slot %d too long", slot);
            }
        // Two padded halves always make one printed line, uncut, and the
        // left one is never narrower than the widest text line.
        for (int slot = 1; slot <= g.slots; ++slot) {
            const std::size_t left = OutputLine(slot, 0).size(), right = OutputLine(slot, 1).size();
            FUZZ_CHECK(left + right <= 255 && left >= 100, "slot %d: halves of %zu and %zu", slot,
                       left, right);
        }
        static SheetSide side;
        ReadSheetSide(side, g);
        for (int slot = 1; slot <= g.slots; ++slot) {
            std::string line;
            AppendEscpLine(line, side, slot);
            FUZZ_CHECK(line.size() <= 257 && line.size() >= 2 &&
                           line.compare(line.size() - 2, 2, "\r\n") == 0,
                       "sheet line of slot %d: %zu bytes", slot, line.size());
        }
    }
}

void CheckDialogWith(const SettingsRecord &r) {
    for (std::uint16_t key : {Key::Esc, Key::Enter}) {
        Settings = r;
        HeadlessClearKeys();
        HeadlessPushKey(key);
        SettingsDialog();
        FUZZ_CHECK(ShownWindowCount() == 0, "the modes window stayed");
        FUZZ_CHECK(SameSettings(Settings, r), "the dialog changed the record untouched (key %04x)",
                   key);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    StopOnHalt();
    UseHeadlessBackend();
    ResetVideo();
    HeadlessOnEmpty(PushEsc);
    if (!BuildWindowSet()) std::abort();
    InitOptionGroups();
    OptionTextAttr = 0x1F;
    OptionFieldAttr = 0x0F;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    SettingsRecord got;
    std::memset(&got, 0xA5, sizeof got);
    SettingsProblem problem = SettingsProblem::None;
    const bool taken = ParseSettingsFile(data, size, got, problem);

    SettingsRecord defaults;
    SetDefaultSettings(defaults);
    const bool signature = size >= SettingsSignatureSize &&
                           std::memcmp(data, SettingsSignature, SettingsSignatureSize) == 0;
    if (!taken) {
        FUZZ_CHECK(SameSettings(got, defaults), "a refused file did not leave the defaults");
        SettingsProblem want = SettingsProblem::BadData;
        if (size < SettingsSignatureSize || (signature && size < SettingsFileSize))
            want = SettingsProblem::CannotRead;
        FUZZ_CHECK(problem == want, "reason %d, wanted %d", static_cast<int>(problem),
                   static_cast<int>(want));
        got = defaults; // the program goes on with these
    } else {
        FUZZ_CHECK(signature && size >= SettingsFileSize, "taken without signature and record");
        FUZZ_CHECK(problem == SettingsProblem::None, "taken with a problem");
        FUZZ_CHECK(SettingsUsable(got), "an unusable record was taken");
        FUZZ_CHECK(std::memcmp(&got, data + SettingsSignatureSize, sizeof got) == 0,
                   "the record is not the file's bytes");

        // What is saved loads back as it was.
        std::uint8_t file[SettingsFileSize];
        BuildSettingsFile(got, file);
        SettingsRecord again;
        SettingsProblem p2;
        FUZZ_CHECK(ParseSettingsFile(file, sizeof file, again, p2), "a saved record is refused");
        FUZZ_CHECK(SameSettings(again, got), "a saved record loads back changed");
    }
    CheckPagesBuiltWith(got);
    CheckDialogWith(got);
    return 0;
}
