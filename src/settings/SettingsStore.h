#pragma once
// The user's settings: organisation "Harlowick Soft", application
// "Quillmere 1.2", in the user's configuration folder. Every call reads or
// writes the store afresh, so a value written by another running copy is
// seen by the next read.

#include <QString>
#include <stdexcept>

// "Invalid data type for '%s'", "Failed to set data for '%s'", ...
class ESettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QString RegReadString(const QString& name, const QString& defaultValue);
void RegWriteString(const QString& name, const QString& value);
bool RegReadBool(const QString& name, bool defaultValue);
void RegWriteBool(const QString& name, bool value);

// The file the store lives in (for the README and for messages).
QString SettingsFileName();
