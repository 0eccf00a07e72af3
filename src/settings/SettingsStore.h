#pragma once
// The user's settings: organisation "Harlowick Soft", application
// "Quillmere 1.2", in the user's configuration folder
// (~/.config/Harlowick Soft/Quillmere 1.2.conf). Every call reads or
// writes the store afresh, so a value written by another running copy is
// seen by the next read. (The store notices such a change by the file's
// size and modification time to the millisecond; an edit of the same size
// within the same millisecond as the last access can go unseen.)
//
// Kinds of value:
//  - string: any text; a value the store reads back as something else
//    (a list from a hand-edited "a, b", an @ByteArray/@Variant value) is of
//    the wrong kind.
//  - flag: written as 1 or 0; read back as a whole number (optional sign,
//    digits only), any non-zero number is true. Anything else, "true" and
//    "false" included, is of the wrong kind.
// A missing value, or a store that cannot be read at all, gives the
// caller's default. A value of the wrong kind throws ESettingsError
// "Invalid data type for '<name>'"; a write the store cannot save throws
// "Failed to set data for '<name>'".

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
