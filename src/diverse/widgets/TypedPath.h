#pragma once
// Folders as the user types or pastes them.

#include <QString>
#include <string>

// The bytes of a path typed or edited in a field that shows paths as
// DisplayPath does: "\xNN" is the byte NN and "\\" a backslash, so a
// folder whose name is not UTF-8 can be typed as it is shown.
std::string PathFromDisplay(const QString& text);

// The folder a typed or pasted text names, as bytes: blanks around it
// dropped, a "file://" address turned into its path, a leading "~" into
// the home folder, and a relative path taken from the home folder. "" for
// a text of blanks only.
std::string FolderFromTyped(const QString& text);

// The same folder written so that PathFromDisplay gives its bytes back,
// for keeping it in a setting.
QString FolderForSetting(const std::string& folder);
