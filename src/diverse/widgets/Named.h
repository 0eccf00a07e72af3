#pragma once
// Gives a dialog's control its name and its place in pixels.

#include <QRect>
#include <QString>

template <class W>
W* Named(W* widget, const char* name, QRect geometry) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(geometry);
  return widget;
}
