/*
 * Turns file-name bytes into text fit to show, checks them as UTF-8, and shortens path text.
 * Escaping and checking walk the bytes through one strict decoder, which returns 0 for a bad
 * sequence: the check ends there, while the escaper writes that one byte as \xNN and goes on at
 * the next. The shortening looks only at '/' and '.' and decodes nothing.
 */
#include "diverse/PathText.h"

namespace {

// Length of the valid UTF-8 sequence at s[i] (strict: no overlong forms,
// no surrogates, nothing above U+10FFFF), or 0; code receives its value.
size_t Utf8Sequence(std::string_view s, size_t i, char32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    code = b0;
    return 1;
  }
  size_t len;
  char32_t min;
  // C0 and C1 could only begin overlong forms, and F5 upwards only values above U+10FFFF, so none
  // of them is taken as a first byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2, code = b0 & 0x1F, min = 0x80;
  else if (b0 >= 0xE0 && b0 <= 0xEF) len = 3, code = b0 & 0x0F, min = 0x800;
  else if (b0 >= 0xF0 && b0 <= 0xF4) len = 4, code = b0 & 0x07, min = 0x10000;
  else return 0;
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b & 0x3F);
  }
  // min catches the overlong forms that pass the first byte: E0 80 80 decodes to 0, below 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

// Control characters, and the invisible marks that set text direction, which could make a name
// read in another order than its bytes.
bool ShownEscaped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string EscapePath(std::string_view bytes, TBackslashes backslashes) {
  static const char kHex[] = "0123456789ABCDEF";
  // The piece at i: its length, and whether it is shown as escaped bytes.
  const auto piece = [&](size_t i, bool& escaped) {
    char32_t code = 0;
    const size_t len = Utf8Sequence(bytes, i, code);
    escaped = len == 0 || ShownEscaped(code);
    // A bad byte is a piece of length 1, so the walk moves on even through bytes that are no text.
    return len == 0 ? size_t(1) : len;
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    bool escaped;
    const size_t len = piece(i, escaped);
    if (escaped) {
      for (size_t k = 0; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
    } else if (bytes[i] == '\\') {
      bool doubled = backslashes == TBackslashes::Always;
      if (!doubled && i + 1 < bytes.size()) {
        bool nextEscaped;
        piece(i + 1, nextEscaped);
        // Before an 'x', another backslash or a piece written as \xNN, a single backslash would
        // read as part of an escape. A name holding \x41 as four characters is written \\x41,
        // while a\b stays as it is.
        doubled = nextEscaped || bytes[i + 1] == 'x' || bytes[i + 1] == '\\';
      }
      out += doubled ? "\\\\" : "\\";
    } else {
      out.append(bytes.substr(i, len));
    }
    i += len;
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t code;
    const size_t len = Utf8Sequence(bytes, i, code);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string PlainPathText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      // Testing out, not path, also joins slashes around a dropped ".": "/a/./b" has "/a/" in out
      // when the second slash comes, so nothing is added.
      if (out.empty() || out.back() != '/') out += '/';
      ++i;
      // "./" or a final "." after a slash says nothing more.
      while (i < path.size() && path[i] == '.' && (i + 1 == path.size() || path[i + 1] == '/')) ++i;
      continue;
    }
    out += path[i++];
  }
  return out;
}
