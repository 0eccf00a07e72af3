/*
 * Formats epoch seconds in the local time zone through Qt.
 */
#include "diverse/FormatTime.h"

#include <QDateTime>

QString FormatTime(int64_t secondsSinceEpoch) {
  return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString("yyyy-MM-dd HH:mm:ss");
}
