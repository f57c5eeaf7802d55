// The time a print is made at, in local time: SOURCE_DATE_EPOCH, where it is
// set to a whole number of seconds, stands for now, so that the same print
// can be made again byte for byte (the date of a running head, a PDF's
// creation date).
#pragma once
#include <ctime>

std::tm PrintTimeNow();
