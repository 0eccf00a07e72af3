/*
 * Puts no-break spaces into grouped numbers, by pattern in a given text or outright in a freshly
 * formatted size.
 */
#include "diverse/UnbrokenNumbers.h"

#include "diverse/FormatSize.h"

QString UnbrokenNumbers(const QString& text) {
  QString shown = text;
  const qsizetype n = shown.size();
  const auto digit = [&](qsizetype i) { return i >= 0 && i < n && shown[i].isDigit(); };
  // "12 345" changes at i = 2; "12 3456" stays, its fourth digit failing the last test.
  for (qsizetype i = 1; i + 3 < n; ++i)
    if (shown[i] == QLatin1Char(' ') && digit(i - 1) && digit(i + 1) && digit(i + 2) && digit(i + 3) &&
        !digit(i + 4))
      shown[i] = kDigitGroupSpace;
  return shown;
}

QString FormatSizeShown(int64_t value) {
  QString text = QString::fromStdString(FormatSize(value));
  text.replace(QLatin1Char(' '), kDigitGroupSpace);
  return text;
}
