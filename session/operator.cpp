/*
 * Keeps the one pointer through which questions, failures and warnings reach the operator in
 * force.
 */
#include "session/operator.h"

namespace {
// Never null, since UseOperator swaps nullptr for ScreenOperator; the functions below follow it
// unchecked.
const OperatorRecord *Active = &ScreenOperator;
} // namespace

void UseOperator(const OperatorRecord *op) {
    Active = op ? op : &ScreenOperator;
    if (Active->takeBackend) Active->takeBackend();
    if (Active->takeSignals) Active->takeSignals();
}

void TellOperator(const std::string &utf8) {
    if (Active->tell) Active->tell(utf8);
}

void WarnOperator(const std::string &utf8) {
    if (Active->tell)
        Active->tell(utf8);
    else if (Active->keepNote)
        Active->keepNote(utf8);
}

bool OperatorHearsCommands() {
    return Active->tell != nullptr;
}

const OperatorRecord &ActiveOperator() {
    return *Active;
}
