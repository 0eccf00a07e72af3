#pragma once
// Small pieces for building windows with Qt layouts: controls made with
// their names, buttons at least as wide as a usual caption needs, a field
// as wide as its hint, and the line along the top of a bottom panel.

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <algorithm>

// Creates a control of type W named name (its object name).
template <class W>
W* Make(QWidget* parent, const char* name) {
  auto* w = new W(parent);
  w->setObjectName(QLatin1String(name));
  return w;
}

// A push button never narrower than some fourteen average characters of
// its font, so buttons in a row or column look alike, and wider when its
// text needs it.
class TButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize sizeHint() const override {
    QSize hint = QPushButton::sizeHint();
    hint.setWidth(std::max(hint.width(), fontMetrics().averageCharWidth() * 14));
    return hint;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};

template <class B = TButton>
B* Button(QWidget* parent, const char* name, const QString& text = {}) {
  auto* b = Make<B>(parent, name);
  b->setText(text);
  b->setAutoDefault(false);
  return b;
}

// A line along the top of a bottom panel.
inline QFrame* Bevel(QWidget* parent, const char* name) {
  auto* f = Make<QFrame>(parent, name);
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

// A small button for a sign such as "<": as high as a push button, and as
// wide as its text with a little room, at least square.
class TSignButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  QSize sizeHint() const override {
    const int height = QPushButton::sizeHint().height();
    const int width = fontMetrics().horizontalAdvance(text()) + fontMetrics().height();
    return {std::max(width, height), height};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
};


// A one-line field at least as wide as its placeholder text needs, so the
// hint it shows while empty is read whole.
class THintedEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  QSize minimumSizeHint() const override {
    QSize hint = QLineEdit::minimumSizeHint();
    const int text = fontMetrics().horizontalAdvance(placeholderText());
    // The frame and margins around the text, as the plain field has them.
    const int around = QLineEdit::sizeHint().width() - fontMetrics().horizontalAdvance('x') * 17;
    hint.setWidth(std::max(hint.width(), text + around));
    return hint;
  }
  QSize sizeHint() const override {
    return QLineEdit::sizeHint().expandedTo(minimumSizeHint());
  }
};
