#pragma once
// Qt's own file dialog (where the desktop has none) in the chosen
// language and with room for its texts: its list shows dates in the
// default locale (the chosen language, not the system's) and a folder's
// type in the language, and the dialog opens large enough for its side
// panel's places to be read.

class QFileDialog;

// Sets up dialog before it is shown; does nothing to a native one.
void FitFileDialog(QFileDialog& dialog);
