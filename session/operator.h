// Who answers the program's questions and hears of its failures: the user
// at the screen, or, printing without the screen, standard error and the
// exit status. The error box, the fatal stop and the print run ask the
// active operator; none of them reads its window back to learn what
// happened or what was answered.
#pragma once
#include <cstdint>
#include <string>

// What an error is about, where a report can name it: the file as the user
// named it (UTF-8) and the system's reason (errno) when it gave one. The box
// itself keeps its fixed text.
struct ErrorSubject {
    std::string file;
    int reason = 0;
    // A printer's failure: file is the destination, why the reason in words
    // (a queue's, a command's; UTF-8) where there is no errno, and the box
    // offers the destination chooser (F2).
    std::string why;
    bool printer = false;
};

// How a printer that fails is met: the operator is asked whether to retry,
// or (with nobody to ask) the run stops at once.
enum class PrinterFailure : std::uint8_t { AskOperator, StopRun };

struct OperatorRecord {
    // A failure the user must see: its fixed text (CP866) and what it is
    // about. Gives the 16-bit code of the key that closed it; Esc refuses a
    // retry.
    std::uint16_t (*reportError)(const std::string &message, const ErrorSubject &subject);
    // Start-up cannot go on: the message and a line under it (both CP866,
    // the detail may be empty), and the file it is about, if any. Returns
    // once it has been seen; the caller ends the program.
    void (*fatalStop)(const std::string &message, const std::string &detail,
                      const ErrorSubject &subject);
    // Before a sheet side, whose label ("Печатаются страницы 1 и 4", CP866)
    // the print window shows: true to print it, false to stop the run.
    bool (*confirmSide)(const std::string &label);
    // The part of a longer print now under way, as its window shows it
    // ("Печатается тетрадь 2", CP866); empty once it is over.
    void (*showProgress)(const std::string &line);
    PrinterFailure printerFailure;
    // What a destination has to say beyond a failed write (a queue's reason,
    // a PDF that cannot be made), UTF-8, one line; nullptr where nobody is
    // to hear it (the screen is the program's). Where it is heard, a print
    // command's own standard output and error are the program's too; else
    // they are dropped.
    void (*tell)(const std::string &utf8);
    // Where tell is nullptr: keeps a warning that is no failure (a font
    // that is not installed, what a queue's driver does not take; UTF-8)
    // for the user to read once the command is over; nullptr drops it.
    void (*keepNote)(const std::string &utf8);
    // Puts in the handlers that meet the signals ending the program as this
    // operator wants them met; nullptr leaves the ones in place.
    void (*takeSignals)();
    // Puts in the back-end the screen is drawn on where this operator wants
    // one of its own (nobody at the screen: the headless one); nullptr leaves
    // the one in place.
    void (*takeBackend)();
};

// The user at the screen (session/screen_operator.cpp).
extern const OperatorRecord ScreenOperator;

// The operator that is asked from now on (its back-end and its signal
// handlers put in); nullptr gives the screen's back.
void UseOperator(const OperatorRecord *op);
const OperatorRecord &ActiveOperator();
// What a destination has to say, to the active operator if it hears it.
void TellOperator(const std::string &utf8);
// A warning the user is to read: told at once where the operator hears, else
// kept for after the command (the screen's).
void WarnOperator(const std::string &utf8);
// Whether the active operator hears what destinations and commands say.
bool OperatorHearsCommands();
