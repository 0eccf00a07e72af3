#pragma once
// File-system bytes as text, in plain C++ (the command line uses these
// without Qt).

#include <string>
#include <string_view>

// Whether a backslash of the bytes themselves is always written "\\", or
// only where it could be taken for the start of an escape.
enum class TBackslashes { WhereAmbiguous, Always };

// The bytes as UTF-8 text escaped as DisplayPath escapes them. With
// TBackslashes::Always every escape is "\\" or "\xNN", so the text holds no
// control character and decodes back to the bytes with bash's printf '%b'.
std::string EscapePath(std::string_view bytes, TBackslashes backslashes);

// Whether bytes is valid UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// A path's text with every "//" and "/./" read as "/", as the system reads
// them, and no final "/." ("/d/." is "/d/"); "..", which a link on the way
// may lead elsewhere, is kept.
std::string PlainPathText(std::string_view path);
