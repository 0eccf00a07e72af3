#pragma once
// The folder picker: the folder tree from "/" (folders whose names are not
// UTF-8 included), the chosen folder's path, which may also be typed or
// pasted, and OK and Cancel.

#include <QDialog>
#include <string>

class QDialogButtonBox;
class QLineEdit;
class TFolderTreeView;

class TFolderDialog : public QDialog {
  Q_OBJECT
 public:
  // start: the folder selected first (bytes; "" for the home folder).
  TFolderDialog(const std::string& start, QWidget* parent = nullptr);

  // The chosen folder's bytes: the typed path when it was edited and names
  // a folder, else the tree's selection.
  std::string Folder() const;

  TFolderTreeView* trvFolders;
  QLineEdit* edtFolder;
  QDialogButtonBox* Buttons;

 private:
  std::string Shown_;  // the folder edtFolder shows, while not edited
};
