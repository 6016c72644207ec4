// The decimal separator of the readouts: the user's decimal symbol, read at start-up and again
// whenever the locale changes.
#pragma once

char DecimalSeparator();
// Reads the user's decimal symbol (Qt's default locale) anew.
void ReadDecimalSeparator();
