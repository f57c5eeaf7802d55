// Real time for time-outs and key timing: milliseconds of CLOCK_MONOTONIC,
// which neither a change of the wall clock nor a signal disturbs.
#pragma once

long long MonotonicMs();
