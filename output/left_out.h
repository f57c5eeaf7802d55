// What a print could not put on paper as the text has it, counted as the
// sides go out and told afterwards in the program's words, with the count
// and why: a destination that takes the CP866 stream (a dot-matrix printer,
// a file, a pipe, a raw queue) prints '?' for what CP866 has no place for
// and for a text's control codes (a printer would obey them); one drawn
// from the Unicode pages (the PDF) only for what no installed font has.
#pragma once
#include <cstdint>
#include <string>

enum class LeftOutReason : std::uint8_t {
    NoCp866Place, // a character CP866 has no place for
    ControlCode,  // a control code of the text, shown as '?' instead of obeyed
    NoFont,       // a character that no installed font has
};

// Forgets the counts: at the start of a print command (and of each text of
// --print).
void ClearLeftOut();
void AddLeftOut(LeftOutReason why, unsigned long count);
unsigned long LeftOutCount(LeftOutReason why);
// Both sides of the sheet side just sent: their pages' question marks
// (page_buffer.h) count, where the destination prints the CP866 form.
void CountSideLeftOut();

// The sentence for a count, in UTF-8, for standard error: "3525 знаков
// напечатаны как «?» (в CP866 для матричного принтера их нет)"; empty for 0.
std::string LeftOutNote(LeftOutReason why, unsigned long count);
// Every count's sentence, one a line ("" when nothing was left out).
std::string LeftOutNotes();
// All of them in a few words, in CP866, for the information panel:
// "Напечатано "?" вместо 3525 знаков"; empty when nothing was left out.
std::string LeftOutPanelNote();
