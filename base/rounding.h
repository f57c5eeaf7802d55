// A double rounded to the nearest whole number, halves away from zero, as
// lround rounds it, without the mathematics library: a short print, which
// needs none of it, does not load it at start.
#pragma once

// v must be finite and within a long's range (a coordinate, a width).
constexpr long RoundToLong(double v) {
    const long whole = static_cast<long>(v);            // towards zero
    const double rest = v - static_cast<double>(whole); // exact: both lie in one binade
    if (rest >= 0.5) return whole + 1;
    if (rest <= -0.5) return whole - 1;
    return whole;
}
