#pragma once
// Why a command failed (or undo left an action), in the words of the
// language: the program's own reasons by status, the system's by errno
// (diverse/ErrnoText), the system's own text for an errno the language
// has no text for.

#include <QString>

#include "diverse/ErrnoText.h"
#include "results/FileOperations.h"

// The language key of a status's reason; "" for Failed (the errno tells),
// Done and Stopped.
const char* StatusReasonKey(TFileOpStatus status);
// Why result failed; "" when nothing is known (a line read back from a
// result file).
QString FailureReasonText(const TTextLookup& text, const TFileOpResult& result);
