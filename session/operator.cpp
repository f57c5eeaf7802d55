/*
 * Keeps the current operator by address only, so a record passed in must outlive its use.
 */
#include "session/operator.h"

namespace {
const OperatorRecord *Active = &ScreenOperator;
} // namespace

void UseOperator(const OperatorRecord *op) {
    Active = op ? op : &ScreenOperator;
}

const OperatorRecord &ActiveOperator() {
    return *Active;
}
