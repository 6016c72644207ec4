// The readout text of a coordinate and of a point: fixed point with two decimals and at most
// two significant digits, a short exponent form from 100 upward.
#pragma once

#include <string>
#include <string_view>

std::string FormatCoordinate(float value, char decimalSeparator);

// The three coordinate texts joined by ", " (fixed, whatever the separator).
std::string PositionText(float x, float y, float z, char decimalSeparator);

// The separator for a user's decimal symbol: one ASCII character is used as it is; anything
// else (empty, longer, not ASCII) gives '.'.
char DecimalSeparatorFor(std::string_view decimalSymbol);
