#include "diverse/widgets/Dialogs.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {
void SetText(QAbstractButton* button, const QString& text) {
  if (button && !text.isEmpty()) button->setText(text);
}
}  // namespace

void TQtDialogs::SetButtonTexts(const QString& ok, const QString& yes, const QString& no) {
  Ok_ = ok;
  Yes_ = yes;
  No_ = no;
}

void TQtDialogs::Message(Icon icon, const QString& caption, const QString& text) {
  QMessageBox box(icon == Icon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  caption, text, QMessageBox::Ok, Owner_);
  SetText(box.button(QMessageBox::Ok), Ok_);
  box.exec();
}

bool TQtDialogs::Question(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  Owner_);
  SetText(box.button(QMessageBox::Yes), Yes_);
  SetText(box.button(QMessageBox::No), No_);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> TQtDialogs::SelectFolder(const std::string& start) {
  QString folder = QFileDialog::getExistingDirectory(
      Owner_, "Select a folder", QFile::decodeName(QByteArray::fromStdString(start)));
  if (folder.isEmpty()) return std::nullopt;
  return QFile::encodeName(folder).toStdString();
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

void TQtDialogs::OpenUrl(const QString& pathOrAddress) {
  QUrl url = pathOrAddress.startsWith('/') ? QUrl::fromLocalFile(pathOrAddress)
                                           : QUrl(pathOrAddress);
  QDesktopServices::openUrl(url);
}
