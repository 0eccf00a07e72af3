#include "diverse/widgets/ShortcutUnderlines.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

class TShortcutLookStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  bool Underlined = true;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_UnderlineShortcut && !Underlined) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

bool JoinsLetters(const QString& code) {
  switch (QLocale(code).script()) {
    case QLocale::ArabicScript:
    case QLocale::SyriacScript:
    case QLocale::MongolianScript:
    case QLocale::NkoScript:
    case QLocale::AdlamScript:
    case QLocale::MandaeanScript:
      return true;
    default:
      return false;
  }
}

void UnderlineShortcutLetters(bool underlined) {
  auto* ours = dynamic_cast<TShortcutLookStyle*>(QApplication::style());
  if (!ours) {
    if (underlined) return;
    // Over a style of the same kind as the application's (its own or one
    // the user chose), which the proxy owns.
    ours = new TShortcutLookStyle(QStyleFactory::create(QApplication::style()->name()));
    ours->Underlined = false;
    QApplication::setStyle(ours);  // the widgets take in the new look
    return;
  }
  if (ours->Underlined == underlined) return;
  ours->Underlined = underlined;
  // Captions are measured again: their size hints change with the look.
  for (QWidget* w : QApplication::allWidgets()) {
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(w, &changed);
    w->update();
  }
}
