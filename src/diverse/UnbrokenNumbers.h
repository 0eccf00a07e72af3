#pragma once
// Numbers as a text shows them to the eye: the blanks between a number's
// groups of digits ("125 829 120") become no-break spaces, so a label or a
// box that wraps its text never splits a number across two lines. Stored
// texts (reports, result files) keep FormatSize's plain blanks.

#include <QString>
#include <cstdint>

inline constexpr QChar kDigitGroupSpace = QChar(0x00A0);

// text with every blank between a digit and a group of three digits that
// ends there made a no-break space.
QString UnbrokenNumbers(const QString& text);

// FormatSize(value) with no-break spaces between its groups.
QString FormatSizeShown(int64_t value);
