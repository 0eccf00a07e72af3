#pragma once
// The system's reason for a failure (an errno value) in the language.

#include <QString>

class TWindowServices;

// The text of "SysErr" + the error's symbolic name ("SysErrENOENT") where
// the language has it, else the system's own text.
QString SystemErrorText(const TWindowServices& services, int error);
