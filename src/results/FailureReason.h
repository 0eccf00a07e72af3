#pragma once
// Why a command failed (or undo left an action), in the words of the
// language: the program's own reasons by status, the system's by errno
// ("ReasonEACCES", ...), the system's own text for an errno the language
// has no text for.

#include <QString>
#include <functional>

#include "results/FileOperations.h"

// The language key of a status's reason; "" for Failed (the errno tells),
// Done and Stopped.
const char* StatusReasonKey(TFileOpStatus status);
// The language key of an errno's text, "" for one without.
const char* ErrnoKey(int error);

using TTextLookup = std::function<QString(const char* key)>;
// The errno's text: the language's, else the system's (strerror); "" for 0.
QString ErrnoText(const TTextLookup& text, int error);
// Why result failed; "" when nothing is known (a line read back from a
// result file).
QString FailureReasonText(const TTextLookup& text, const TFileOpResult& result);
