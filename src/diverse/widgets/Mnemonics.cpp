/*
 * Finds the letter a caption marks with "&" and gives unmarked buttons one of their own.
 * AddMissingMnemonics first collects the letters in use, from the surrounding tabs and from the
 * controls shown, then walks the buttons and adds each letter it hands out to the same list.
 * MnemonicOf and MnemonicTypable both work on upper-cased letters, so the comparisons ignore case.
 */
#include "diverse/widgets/Mnemonics.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    // "&&" is a literal ampersand and both are stepped over: "A && &b" gives B. A lone "&" at the
    // end marks nothing.
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return text[i + 1].toUpper();
  }
  return QChar();
}

bool TypedThroughInputMethod(QChar c) {
  switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo: return true;
    default: return false;
  }
}

bool MnemonicTypable(QChar key) {
  if (TypedThroughInputMethod(key)) return false;
  if (!key.isUpper()) return true;
  const QChar lower = key.toLower();
  return lower != key && lower.toUpper() == key;
}

namespace {
// The controls of window that take part: those shown with it, a label only
// when it names another control.
QList<QWidget*> Captioned(QWidget* window) {
  QList<QWidget*> all;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    if (qobject_cast<QAbstractButton*>(w)) all << w;
    else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) all << w;
  }
  return all;
}

QString Caption(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return static_cast<QLabel*>(w)->text();
}
}  // namespace

void AddMissingMnemonics(QWidget* window) {
  QList<QChar> taken;
  // Only the nearest tab widget counts. A tab without a mark adds a null character, which equals
  // no letter.
  for (QWidget* up = window->parentWidget(); up; up = up->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
      for (int i = 0; i < tabs->count(); ++i) taken << MnemonicOf(tabs->tabText(i));
      break;
    }
  const QList<QWidget*> controls = Captioned(window);
  // Marked letters are gathered before any is given out, so an early button cannot take the letter
  // a later control already has.
  for (QWidget* w : controls)
    if (const QChar m = MnemonicOf(Caption(w)); !m.isNull()) taken << m;
  for (QWidget* w : controls) {
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button) continue;
    const QString text = button->text();
    if (text.contains('&')) continue;
    bool given = false, throughInputMethod = false;
    for (qsizetype i = 0; i < text.size() && !given; ++i) {
      const QChar c = text[i].toUpper();
      if (!c.isLetter()) continue;
      if (TypedThroughInputMethod(c)) throughInputMethod = true;
      if (!MnemonicTypable(c) || taken.contains(c)) continue;
      taken << c;
      // With S taken, "Save" becomes "S&ave" and A is taken.
      button->setText(text.left(i) + '&' + text.mid(i));
      given = true;
    }
    // A caption whose own letters are all taken stays unmarked unless it holds an input-method
    // letter.
    if (given || !throughInputMethod) continue;
    for (char latin = 'A'; latin <= 'Z'; ++latin) {  // keys, as MnemonicOf gives them
      if (taken.contains(QChar(latin))) continue;
      taken << QChar(latin);
      // Before a closing "..." or ":", as "開く(&O)..." and "名前(&N):".
      qsizetype at = text.size();
      // "開く..." has five characters, so the insertion point is 2.
      for (const QString& end : {QStringLiteral("..."), QStringLiteral(":"), QStringLiteral("\uFF1A")})
        if (text.endsWith(end)) at = text.size() - end.size();
      button->setText(text.left(at) + "(&" + QChar(latin) + ")" + text.mid(at));
      break;
    }
  }
}
