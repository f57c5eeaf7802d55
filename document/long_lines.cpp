/*
 * Starting values of two text-reading choices: wrap, and escape sequences kept.
 */
#include "document/long_lines.h"

LongLineRule RequestedLongLines = LongLineRule::Wrap;
bool RequestedStripAnsi = false;
