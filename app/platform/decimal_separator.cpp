/*
 * Caches one character derived from the default locale's decimal point, '.' until
 * ReadDecimalSeparator first runs; DecimalSeparator never queries Qt.
 */
#include "app/platform/decimal_separator.h"

#include <QLocale>
#include <QString>

#include "orbit/number_format.h"

namespace {

char currentDecimalSeparator = '.';

}  // namespace

char DecimalSeparator() { return currentDecimalSeparator; }

void ReadDecimalSeparator() {
    currentDecimalSeparator = DecimalSeparatorFor(QLocale().decimalPoint().toStdString());
}
