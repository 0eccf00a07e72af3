#include "diverse/widgets/Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

void TQtDialogs::Message(Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  caption, text, QMessageBox::Ok, Owner_);
  box.exec();
}

bool TQtDialogs::Question(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  Owner_);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> TQtDialogs::SelectFolder(const QString& start) {
  QString folder = QFileDialog::getExistingDirectory(Owner_, "Select a folder", start);
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

std::optional<QString> TQtDialogs::OpenFile(const QString& filter) {
  QString name = QFileDialog::getOpenFileName(Owner_, QString(), LastOpen_, filter, nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return std::nullopt;
  LastOpen_ = name;
  return name;
}

std::optional<QString> TQtDialogs::SaveFile(const QString& filter) {
  // The caller asks before replacing a file, and adds the extension itself.
  QString name = QFileDialog::getSaveFileName(Owner_, QString(), LastSave_, filter, nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return std::nullopt;
  LastSave_ = name;
  return name;
}

void TQtDialogs::OpenUrl(const QString& pathOrAddress) {
  QUrl url = pathOrAddress.startsWith('/') ? QUrl::fromLocalFile(pathOrAddress)
                                           : QUrl(pathOrAddress);
  QDesktopServices::openUrl(url);
}
