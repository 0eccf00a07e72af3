#pragma once
// Percent-encoding of a path's bytes, as the trash's info files and the
// run journal write them.

#include <string>
#include <string_view>

// Every byte but letters, digits, "/" and "-_.!~*'()" as %XX.
std::string PercentEncodePath(std::string_view bytes);
// The bytes back; false for a "%" not followed by two hex digits.
bool PercentDecode(std::string_view text, std::string& bytes);
