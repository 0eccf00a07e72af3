// Small routines several parts of the program share.
#include "diverse/Diverse.h"

#include <QStringList>

QString MakeCaption(const QString& fileName) {
  QString caption = QString::fromLatin1(kProgramCaption);
  bool onlyBlanks = true;
  for (QChar c : fileName)
    if (c.unicode() > 32) {
      onlyBlanks = false;
      break;
    }
  // Without a "/" lastIndexOf gives -1, so mid(0) takes the whole name; "/a/b.qsp" gives "b.qsp".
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
    // Steps past the directive's second character too, so "%%s" gives the plain text "%s" and uses
    // up no argument.
    const QChar d = format[++i];
    if (d == '%') {
      out += '%';
    } else if (d == 's') {
      if (next >= args.size())
        throw EFormatError("The text \"" + format.toStdString() + "\" has more \"%s\" than the " +
                           std::to_string(args.size()) + " value(s) it is given.");
      // The argument goes straight to the output and is not scanned again, so a "%" inside a file
      // name cannot act as a directive.
      out += args[next++];
    } else {
      throw EFormatError("The text \"" + format.toStdString() + "\" holds \"%" + QString(d).toStdString() +
                         "\"; only \"%s\" and \"%%\" are allowed.");
    }
  }
  return out;
}

QString FormatMessage1(const QString& format, const QString& arg) { return FormatArgs(format, {arg}); }

QString DisplayPath(std::string_view bytes) {
  return QString::fromUtf8(EscapePath(bytes, TBackslashes::WhereAmbiguous));
}

QString DisplayPathLines(const std::vector<std::string>& paths) {
  constexpr size_t kShown = 40;
  QStringList lines;
  for (size_t i = 0; i < paths.size() && i < kShown; ++i) lines << DisplayPath(paths[i]);
  // The test also keeps the unsigned subtraction from wrapping round; 43 paths give 40 lines and
  // then "... (+3)".
  if (paths.size() > kShown) lines << QStringLiteral("... (+%1)").arg(paths.size() - kShown);
  return lines.join('\n');
}

std::string WithDefaultExtension(std::string name, std::string_view extension) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  // A dot before the last "/" belongs to a folder, so "/a.b/c" gets the extension while
  // "/a.b/c.txt" is left alone.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += extension;
  return name;
}
