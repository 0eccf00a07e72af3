#pragma once
// Whether shortcut letters are underlined. Qt shapes an underlined letter
// apart from its word, so in a script whose letters join (Arabic) the word
// is broken at that letter and drawn wider than its measure: the caption
// comes out cut and its letters torn apart. In such a language the letters
// stay unmarked, as many desktops keep them for every language; Alt and the
// letter still press the control.

#include <QString>

// Whether the script of the language code names ("ar", "de_CH") joins its
// letters.
bool JoinsLetters(const QString& code);

// Shortcut letters underlined (the style's own way) or not, in every widget
// of the application. The first call that hides them puts a style of ours
// over the application's; until then the application's own is untouched.
void UnderlineShortcutLetters(bool underlined);
