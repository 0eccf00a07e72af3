/*
 * Asks the program's modal questions with real Qt dialogs owned by one window. Message boxes get
 * their numbers made unbreakable, their buttons relabelled and their width raised before they run;
 * file dialogs are fitted before they run. Whatever ends a picker without a usable name comes back
 * as nullopt, so a caller has one case to handle for both a cancelled and an empty choice.
 */
#include "diverse/widgets/Dialogs.h"

#include <QDesktopServices>
#include <algorithm>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "diverse/UnbrokenNumbers.h"
#include "diverse/widgets/FileDialogLook.h"
#include "diverse/widgets/FolderDialog.h"

namespace {
void SetText(QAbstractButton* button, const QString& text) {
  if (button && !text.isEmpty()) button->setText(text);
}

QMessageBox::Icon BoxIcon(TDialogs::Icon icon) {
  switch (icon) {
    case TDialogs::Icon::Warning: return QMessageBox::Warning;
    case TDialogs::Icon::Error: return QMessageBox::Critical;
    case TDialogs::Icon::Question: return QMessageBox::Question;
    case TDialogs::Icon::Information: break;
  }
  // Information leaves the switch by its break and ends here, as would a value outside the enum.
  return QMessageBox::Information;
}

// A message box is as wide as its text asks, and the window manager
// elides a caption wider than that ("Info...tion"): room is kept for the
// caption with the buttons of the frame beside it.
void KeepRoomForCaption(QMessageBox& box) {
  // Sixteen average characters stand for the icon and buttons of the window's frame, whose real
  // width is not asked for.
  const int room = box.fontMetrics().horizontalAdvance(box.windowTitle()) +
                   box.fontMetrics().averageCharWidth() * 16;
  // The cast gives null if the box is not laid out by a grid; it then keeps its own width.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  // An empty item of no height in a new last row, spanning all columns, so its width becomes a
  // minimum for the grid as a whole and no single column is stretched for it. The grid takes
  // ownership of the item.
  grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                1, grid->columnCount());
}
}  // namespace

void TQtDialogs::Message(Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(BoxIcon(icon), caption, UnbrokenNumbers(text), QMessageBox::Ok, Owner_);
  SetText(box.button(QMessageBox::Ok), Texts_.Ok);
  KeepRoomForCaption(box);
  box.exec();
}

bool TQtDialogs::Question(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, UnbrokenNumbers(text),
                  QMessageBox::Yes | QMessageBox::No, Owner_);
  KeepRoomForCaption(box);
  SetText(box.button(QMessageBox::Yes), Texts_.Yes);
  SetText(box.button(QMessageBox::No), Texts_.No);
  // Enter on a fresh box declines, and any result other than Yes counts as a refusal.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

// Qt's folder dialog cannot hand back a folder whose name is not UTF-8:
// the program's own picker reads folders by their bytes.
std::optional<std::string> TQtDialogs::SelectFolder(const std::string& start) {
  TFolderDialog dialog(start, Owner_);
  dialog.setWindowTitle(Texts_.FolderCaption);
  SetText(dialog.Buttons->button(QDialogButtonBox::Ok), Texts_.Ok);
  SetText(dialog.Buttons->button(QDialogButtonBox::Cancel), Texts_.Cancel);
  // An accepted dialog can still have no folder to give; that is treated like Cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.Folder().empty()) return std::nullopt;
  return dialog.Folder();
}

std::optional<QString> TQtDialogs::OpenFile(const QString& filter, const QString& start) {
  QFileDialog dialog(Owner_, QString(), start, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Has to come before exec, since the fitting waits for the dialog's show event.
  FitFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  QString name = dialog.selectedFiles().first();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<QString> TQtDialogs::SaveFile(const QString& filter, const QString& start) {
  // The caller asks before replacing a file, and adds the extension itself.
  QFileDialog dialog(Owner_, QString(), start, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  FitFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  QString name = dialog.selectedFiles().first();
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<QString> TQtDialogs::SaveFileOfType(const QStringList& filters, const QString& start, int& type) {
  // Goes in as the filter selected first and comes back as the one the user left selected.
  // value(0) gives an empty string for an empty list, where indexing would fail.
  QString chosen = filters.value(0);
  QString name = QFileDialog::getSaveFileName(Owner_, QString(), start, filters.join(";;"), &chosen,
                                              QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return std::nullopt;
  // With filters "*.json" and "*.csv", leaving "*.csv" selected gives 1. A filter not found in the
  // list gives -1, raised to 0 for the first type. After a cancel, type is left as the caller had
  // it.
  type = std::max(0, int(filters.indexOf(chosen)));
  return name;
}

void TQtDialogs::OpenUrl(const QString& pathOrAddress) {
  // A leading slash marks a file path. Building its address with fromLocalFile keeps a "#" or "?"
  // in a file name as part of the name, where parsing it as an address would cut the path there.
  QUrl url = pathOrAddress.startsWith('/') ? QUrl::fromLocalFile(pathOrAddress)
                                           : QUrl(pathOrAddress);
  QDesktopServices::openUrl(url);
}

bool TQtDialogs::OpenPage(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
