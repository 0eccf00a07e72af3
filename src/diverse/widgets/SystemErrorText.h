#pragma once
// The system's reason for a failure (an errno value) in the window's
// language (diverse/ErrnoText).

#include <QString>

#include "diverse/ErrnoText.h"

class TWindowServices;

// A key's text in the window's language, "" where the language lacks it.
TTextLookup LanguageText(const TWindowServices& services);
// error's text: the language's where it has one, else the system's own.
QString SystemErrorText(const TWindowServices& services, int error);
