/*
 * Lets the user pick a folder in a tree or type its path, and gives it back as bytes. A selection
 * in the tree stores the bytes in Shown_ and puts their display text in the field. Folder()
 * compares the field with that text to tell whether the user has typed something else, so Shown_
 * and the field must be set together.
 */
#include "diverse/widgets/FolderDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/FolderTree.h"
#include "diverse/widgets/TypedPath.h"

namespace {
// stat follows links, so a link to a folder passes; a path that cannot be examined counts as no
// folder.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

TFolderDialog::TFolderDialog(const std::string& start, QWidget* parent) : QDialog(parent) {
  setObjectName("dlgSelectFolder");
  trvFolders = Make<TFolderTreeView>(this, "trvFolders");
  edtFolder = Make<QLineEdit>(this, "edtFolder");
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName("Buttons");
  auto* column = new QVBoxLayout(this);
  column->addWidget(trvFolders, 1);
  column->addWidget(edtFolder);
  column->addWidget(Buttons);
  // Room for a usual path and a few levels of folders.
  const QFontMetrics fm = fontMetrics();
  resize(fm.averageCharWidth() * 60, fm.height() * 24);

  trvFolders->SetRoot("/");
  const std::string home = QFile::encodeName(QDir::homePath()).toStdString();
  // The home folder is the fallback both for an empty start and for one the tree cannot select.
  if (start.empty() || !trvFolders->SelectFolder(start)) trvFolders->SelectFolder(home);
  const auto show = [this] {
    Shown_ = trvFolders->SelectedFolder();
    edtFolder->setText(DisplayPath(Shown_));
  };
  // The first selection was made before currentChanged is connected below, so the field has to be
  // filled by hand once.
  show();
  connect(trvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this, show);
  connect(trvFolders, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
  // While the field names no folder, OK does nothing and the dialog stays open.
  connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
    if (!Folder().empty()) accept();
  });
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Enter in the path field opens the tree at a typed folder first.
  connect(edtFolder, &QLineEdit::returnPressed, this, [this] {
    const std::string typed = FolderFromTyped(edtFolder->text());
    if (IsFolder(typed) && trvFolders->SelectFolder(typed)) trvFolders->setFocus();
  });
  trvFolders->setFocus();
}

std::string TFolderDialog::Folder() const {
  // Unchanged text answers with the stored bytes, with no need to read them back from their
  // display form. Only edited text is parsed and must name an existing folder, or the result is
  // empty.
  if (edtFolder->text() == DisplayPath(Shown_)) return Shown_;
  const std::string typed = FolderFromTyped(edtFolder->text());
  return IsFolder(typed) ? typed : std::string();
}
