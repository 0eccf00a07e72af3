/*
 * Turns typed or pasted text into the bytes of a path. FolderFromTyped handles file addresses
 * first, then undoes the display escapes through PathFromDisplay, and last resolves what is not
 * absolute against the home folder.
 */
#include "diverse/widgets/TypedPath.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include "diverse/Diverse.h"

std::string PathFromDisplay(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(size_t(utf8.size()));
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    // Needs two hex digits after "\x"; an incomplete escape such as "\x4" is kept as typed.
    if (c == '\\' && i + 3 < utf8.size() && utf8[i + 1] == 'x' && hex(utf8[i + 2]) >= 0 &&
        hex(utf8[i + 3]) >= 0) {
      // "\xFF" gives 15 << 4 | 15, the single byte 255.
      bytes.push_back(char(hex(utf8[i + 2]) << 4 | hex(utf8[i + 3])));
      i += 3;
    } else if (c == '\\' && i + 1 < utf8.size() && utf8[i + 1] == '\\') {
      bytes.push_back('\\');
      // Passing the second backslash keeps it from starting an escape of its own.
      i += 1;
    } else {
      bytes.push_back(c);
    }
  }
  return bytes;
}

std::string FolderFromTyped(const QString& typed) {
  QString text = typed.trimmed();
  if (text.isEmpty()) return {};
  if (text.startsWith("file://")) {
    const QUrl url(text);
    // The address's bytes, percent escapes undone: any file name can be
    // dropped or pasted from a file manager.
    if (url.isLocalFile()) {
      // Decoding the encoded form yields raw bytes, so "%FF" survives though it is not UTF-8.
      const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
      return path.toStdString();
    }
  }
  std::string bytes = PathFromDisplay(text);
  const std::string home = QFile::encodeName(QDir::homePath()).toStdString();
  if (bytes == "~") return home;
  // substr(1) keeps the slash: "~/docs" becomes the home folder plus "/docs".
  if (bytes.rfind("~/", 0) == 0) return home + bytes.substr(1);
  if (bytes.front() != '/') return home + "/" + bytes;
  return bytes;
}

QString FolderForSetting(const std::string& folder) {
  return QString::fromStdString(EscapePath(folder, TBackslashes::Always));
}
