#pragma once
// The system's reason for a failure (an errno value) in the words of the
// language: "SysErr" + the error's symbolic name ("SysErrENOENT") for the
// errors the language files name, the system's own text for the others.

#include <QString>
#include <functional>
#include <string>

// The language key of error's text; "" for an error the files do not name.
std::string ErrnoTextKey(int error);

// A key's text in the current language; an empty or missing text counts as
// none.
using TTextLookup = std::function<QString(const char* key)>;
// error's text: the language's, else the system's (strerror); "" for 0.
QString ErrnoText(const TTextLookup& text, int error);
