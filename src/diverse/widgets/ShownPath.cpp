/*
 * Wraps display texts in directional isolates, which are added only while the application's layout
 * is right to left.
 */
#include "diverse/widgets/ShownPath.h"

#include "diverse/Diverse.h"

#include <QGuiApplication>
#include <QStringList>

QString IsolatedLeftToRight(const QString& text) {
  if (QGuiApplication::layoutDirection() != Qt::RightToLeft) return text;
  return kLeftToRightIsolate + text + kPopDirectionalIsolate;
}

QString ShownPath(std::string_view bytes) { return IsolatedLeftToRight(DisplayPath(bytes)); }

QString ShownPathLines(const std::vector<std::string>& paths) {
  QStringList lines = DisplayPathLines(paths).split('\n');
  // An isolate ends with its paragraph, so one pair around the joined text would not reach past
  // the first line.
  for (QString& line : lines) line = IsolatedLeftToRight(line);
  return lines.join('\n');
}
