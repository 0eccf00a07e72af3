#pragma once
// Shortcut letters ("&" in a caption: Alt and the letter press the button
// or reach the control a label names).

#include <QList>
#include <QString>

class QWidget;

// The key of the letter marked in text ("&x"): the letter upper-cased, as
// Qt binds Alt and it, so "&ı" and "&i" are one key; or a null character.
QChar MnemonicOf(const QString& text);

// Whether c is typed only through an input method (Chinese, Japanese,
// Korean), so Alt and the key cannot give it.
bool TypedThroughInputMethod(QChar c);
// Whether a key types the letter (a key from MnemonicOf) with Alt: not one
// an input method types, nor a capital that is no lower-case letter's
// capital, such as Turkish "İ" (with Alt, the "i" key gives "I").
bool MnemonicTypable(QChar key);

// Gives every button, check box and radio button of window that shows but
// has no shortcut letter the first letter of its caption that no other
// control of window uses (nor, for a page of a tab widget, a tab), so a
// language file without "&" marks still leaves every button reachable from
// the keyboard. A caption written in Chinese or Japanese, with no letter a
// key gives, gets a free Latin letter after it, "(&X)", as Qt's own texts in
// those languages do.
void AddMissingMnemonics(QWidget* window);
