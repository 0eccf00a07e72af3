#include "diverse/widgets/Dialogs.h"

#include <QDesktopServices>
#include <algorithm>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "diverse/widgets/FolderDialog.h"

namespace {
void SetText(QAbstractButton* button, const QString& text) {
  if (button && !text.isEmpty()) button->setText(text);
}
}  // namespace

void TQtDialogs::Message(Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  caption, text, QMessageBox::Ok, Owner_);
  SetText(box.button(QMessageBox::Ok), Texts_.Ok);
  box.exec();
}

bool TQtDialogs::Question(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  Owner_);
  SetText(box.button(QMessageBox::Yes), Texts_.Yes);
  SetText(box.button(QMessageBox::No), Texts_.No);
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
  if (dialog.exec() != QDialog::Accepted || dialog.Folder().empty()) return std::nullopt;
  return dialog.Folder();
}

std::optional<QString> TQtDialogs::OpenFile(const QString& filter, const QString& start) {
  QString name = QFileDialog::getOpenFileName(Owner_, QString(), start, filter);
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<QString> TQtDialogs::SaveFile(const QString& filter, const QString& start) {
  // The caller asks before replacing a file, and adds the extension itself.
  QString name = QFileDialog::getSaveFileName(Owner_, QString(), start, filter, nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<QString> TQtDialogs::SaveFileOfType(const QStringList& filters, const QString& start, int& type) {
  QString chosen = filters.value(0);
  QString name = QFileDialog::getSaveFileName(Owner_, QString(), start, filters.join(";;"), &chosen,
                                              QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return std::nullopt;
  type = std::max(0, int(filters.indexOf(chosen)));
  return name;
}

void TQtDialogs::OpenUrl(const QString& pathOrAddress) {
  QUrl url = pathOrAddress.startsWith('/') ? QUrl::fromLocalFile(pathOrAddress)
                                           : QUrl(pathOrAddress);
  QDesktopServices::openUrl(url);
}
