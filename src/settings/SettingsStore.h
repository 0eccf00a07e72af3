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
//  - list: texts, in order, written as the store writes a list of strings
//    ("a, b"); a single text reads as a list of one, and an empty value as
//    an empty list. Empty texts are not kept. A value the store reads back
//    as anything but text (an @ByteArray/@Variant value) is of the wrong
//    kind.
// A missing value gives the caller's default. The reads never throw: a
// value of the wrong kind gives the default too, and its name is noted
// among the bad settings of the session.
//
// A store that cannot be used gives the defaults and keeps nothing, without
// throwing: its file cannot be opened for reading and writing (a folder or
// other non-file in its place, no access, a read-only disk, a file where a
// folder of its path should be), or a write cannot be saved (a full disk).
// The settings problem handler hears of it, once per session.

#include <QString>
#include <QStringList>
#include <functional>

void RegWriteString(const QString& name, const QString& value);
void RegWriteBool(const QString& name, bool value);
void RegWriteStringList(const QString& name, const QStringList& value);

// How a read went: the value was missing (the default given), stored and
// of its kind, of the wrong kind (the default given, the name noted), or
// the store could not be used (the default given).
enum class TSettingState { Missing, Stored, WrongKind, StoreUnusable };

// Reads, each value on its own, so one bad value stops no other.
QString ReadStringSetting(const QString& name, const QString& defaultValue, TSettingState* state = nullptr);
bool ReadFlagSetting(const QString& name, bool defaultValue, TSettingState* state = nullptr);
QStringList ReadListSetting(const QString& name, const QStringList& defaultValue,
                            TSettingState* state = nullptr);
// Notes a value its reader found unusable (out of range, unparsable) by
// name; each name is kept once, in the order first noted.
void NoteBadSetting(const QString& name);
// The names noted since the last call, and forgets them.
QStringList TakeBadSettings();

// The file the store lives in (for the README and for messages).
QString SettingsFileName();

// Called with SettingsFileName() the first time in the session that the
// store turns out unusable, and never again in that session. A problem
// found while no handler is set is handed to the next handler set, from
// within this call. An empty handler clears it (before the program ends,
// so that nothing is shown at exit).
using TSettingsProblemHandler = std::function<void(const QString& fileName)>;
void SetSettingsProblemHandler(TSettingsProblemHandler handler);
// Whether the store was found unusable in this session.
bool SettingsProblemFound();
// Starts a new session as far as the handler goes: forgets a problem found,
// whether it was reported, and the bad settings noted. For tests, which
// open many windows in one process.
void ForgetSettingsProblem();
