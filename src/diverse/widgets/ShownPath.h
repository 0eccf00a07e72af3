#pragma once
// Paths and file names as the window shows them. With the layout right to
// left, each is isolated as a left-to-right run (LRI ... PDI), so the bidi
// algorithm neither reorders its parts nor moves its slashes to the other
// end; left to right, the text is DisplayPath's as it is.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

inline constexpr QChar kLeftToRightIsolate = QChar(0x2066);
inline constexpr QChar kPopDirectionalIsolate = QChar(0x2069);

// text isolated as above when the application's layout is right to left.
QString IsolatedLeftToRight(const QString& text);
// DisplayPath(bytes), isolated as above.
QString ShownPath(std::string_view bytes);
// DisplayPathLines(paths), each line isolated as above.
QString ShownPathLines(const std::vector<std::string>& paths);
