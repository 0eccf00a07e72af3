// Small routines several parts of the program share.
#include "diverse/Diverse.h"

#include "diverse/FormatSize.h"
#include "results/ResultModel.h"

QString MakeCaption(const QString& fileName) {
  QString caption = QString::fromLatin1(kProgramCaption);
  bool onlyBlanks = true;
  for (QChar c : fileName)
    if (c.unicode() > 32) {
      onlyBlanks = false;
      break;
    }
  if (!onlyBlanks) caption += " - " + fileName.mid(fileName.lastIndexOf('/') + 1);
  return caption;
}

QString FormatArgs(const QString& format, const std::vector<QString>& args) {
  QString out;
  out.reserve(format.size());
  size_t next = 0;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 >= format.size())
      throw EFormatError("The text \"" + format.toStdString() + "\" ends with a lone \"%\".");
    const QChar d = format[++i];
    if (d == '%') {
      out += '%';
    } else if (d == 's') {
      if (next >= args.size())
        throw EFormatError("The text \"" + format.toStdString() + "\" has more \"%s\" than the " +
                           std::to_string(args.size()) + " value(s) it is given.");
      out += args[next++];
    } else {
      throw EFormatError("The text \"" + format.toStdString() + "\" holds \"%" + QString(d).toStdString() +
                         "\"; only \"%s\" and \"%%\" are allowed.");
    }
  }
  return out;
}

QString FormatTotalSize(const QString& format, const TResultTotals& totals) {
  return FormatArgs(format, {QString::fromStdString(FormatSize(totals.All)),
                             QString::fromStdString(FormatSize(totals.Marked)),
                             QString::fromStdString(FormatSize(totals.Groups))});
}

QString FormatMessage1(const QString& format, const QString& arg) { return FormatArgs(format, {arg}); }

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
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

bool ShownEscaped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString DisplayPath(std::string_view bytes) {
  // Pieces first: each is either one shown character or one escaped byte.
  struct Piece {
    char32_t Code;
    bool Escaped;
  };
  std::vector<Piece> pieces;
  pieces.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t code = 0;
    size_t len = Utf8Sequence(bytes, i, code);
    if (len == 0) {
      pieces.push_back({static_cast<unsigned char>(bytes[i]), true});
      ++i;
    } else if (ShownEscaped(code)) {
      for (size_t k = 0; k < len; ++k) pieces.push_back({static_cast<unsigned char>(bytes[i + k]), true});
      i += len;
    } else {
      pieces.push_back({code, false});
      i += len;
    }
  }
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(qsizetype(bytes.size()));
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    if (p.Escaped) {
      out += "\\x";
      out += QChar(kHex[p.Code >> 4]);
      out += QChar(kHex[p.Code & 15]);
      continue;
    }
    if (p.Code == '\\' && k + 1 < pieces.size() &&
        (pieces[k + 1].Escaped || pieces[k + 1].Code == 'x' || pieces[k + 1].Code == '\\')) {
      out += "\\\\";
      continue;
    }
    char32_t c = p.Code;
    out += QString::fromUcs4(&c, 1);
  }
  return out;
}

std::string WithDefaultExtension(std::string name, std::string_view extension) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += extension;
  return name;
}
