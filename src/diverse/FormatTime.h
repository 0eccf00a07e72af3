#pragma once
// Times as the program shows them: local time, "2024-03-01 14:05:09".

#include <QString>
#include <cstdint>

// The local time secondsSinceEpoch seconds after 1970-01-01 UTC.
QString FormatTime(int64_t secondsSinceEpoch);
