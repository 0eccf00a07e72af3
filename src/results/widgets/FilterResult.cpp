#include "results/widgets/FilterResult.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "diverse/Diverse.h"
#include "diverse/widgets/Dialogs.h"
#include "diverse/widgets/Named.h"
#include "results/AutoMark.h"
#include "ui/MainWindow.h"
#include "ui/PlatformWidgets.h"

namespace {
// The bytes of a folder typed or edited in the field, which shows paths
// as DisplayPath does: "\xNN" is the byte NN and "\\" a backslash, so a
// folder whose name is not UTF-8 can be typed as it is shown.
std::string PathFromDisplay(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(size_t(utf8.size()));
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\\' && i + 3 < utf8.size() && utf8[i + 1] == 'x' && hex(utf8[i + 2]) >= 0 &&
        hex(utf8[i + 3]) >= 0) {
      bytes.push_back(char(hex(utf8[i + 2]) << 4 | hex(utf8[i + 3])));
      i += 3;
    } else if (c == '\\' && i + 1 < utf8.size() && utf8[i + 1] == '\\') {
      bytes.push_back('\\');
      i += 1;
    } else {
      bytes.push_back(c);
    }
  }
  return bytes;
}

}  // namespace

TfrmFilterResult::TfrmFilterResult(TfrmMain* owner) : QDialog(owner), Owner_(owner) {
  setObjectName("frmFilterResult");
  setFixedSize(280, 131);
  btnOk = Named(new QPushButton(this), "btnOk", {121, 102, 75, 25});
  btnOk->setDefault(true);
  btnCancel = Named(new QPushButton(this), "btnCancel", {201, 102, 75, 25});
  rbtAllWithoutOne = Named(new QRadioButton(this), "rbtAllWithoutOne", {8, 8, 266, 17});
  rbtAllDir = Named(new QRadioButton(this), "rbtAllDir", {8, 32, 177, 17});
  edtDir = Named(new QLineEdit(this), "edtDir", {8, 50, 225, 21});
  cbxSubDir = Named(new QCheckBox(this), "cbxSubDir", {8, 74, 95, 17});
  btnDirSel = Named(new QToolButton(this), "btnDirSel", {232, 50, 23, 22});
  btnDirSel->setText(">>");
  btnDirSel->setFocusPolicy(Qt::NoFocus);
  btnDirMenu = Named(new QToolButton(this), "btnDirMenu", {255, 50, 23, 22});
  btnDirMenu->setText(">");
  btnDirMenu->setFocusPolicy(Qt::NoFocus);
  mnuPath = new QMenu(this);
  mnuPath->setObjectName("mnuPath");

  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDirSel, &QToolButton::clicked, this, [this] { btnDirSelClick(); });
  connect(btnDirMenu, &QToolButton::clicked, this, [this] { btnDirMenuClick(); });
  connect(edtDir, &QLineEdit::textChanged, this, [this] {
    rbtAllDir->setChecked(true);  // edtDirChange
    if (DisplayPath(DirBytes_) != edtDir->text()) DirBytes_.clear();
  });

  ApplyLanguage();
  cbxSubDir->setChecked(true);
  rbtAllWithoutOne->setChecked(true);
  FillPathMenu();
}

void TfrmFilterResult::ApplyLanguage() {
  setWindowTitle(Owner_->GetText("AutomaticMarkerFormCaption"));
  btnOk->setText(Owner_->GetText("ButtonOK"));
  btnCancel->setText(Owner_->GetText("ButtonCancel"));
  rbtAllWithoutOne->setText(Owner_->GetText("AutomaticMarkerAllWithoutOne"));
  rbtAllDir->setText(Owner_->GetText("AutomaticMarkerAllDir"));
  cbxSubDir->setText(Owner_->GetText("AutomaticMarkerSubDir"));
}

// The menu keeps each search folder beside its item, so no "&" is lost.
void TfrmFilterResult::FillPathMenu() {
  mnuPath->clear();
  for (const std::string& path : Owner_->lbxPathFind->Paths().Items()) {
    QAction* item = mnuPath->addAction(DisplayPath(path).replace('&', "&&"));
    connect(item, &QAction::triggered, this, [this, path] { PathMenuClick(path); });
  }
}

void TfrmFilterResult::PathMenuClick(const std::string& path) {
  DirBytes_ = path;
  edtDir->setText(DisplayPath(path));
  DirBytes_ = path;
  rbtAllDir->setChecked(true);
}

void TfrmFilterResult::btnDirSelClick() {
  std::string folder = Owner_->SelectFolder();
  if (folder.empty()) return;
  if (folder.back() != '/') folder += '/';
  PathMenuClick(folder);
}

void TfrmFilterResult::btnDirMenuClick() {
  mnuPath->popup(btnDirMenu->mapToGlobal(QPoint(0, btnDirMenu->height())));
}

void TfrmFilterResult::btnOkClick() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    if (rbtAllWithoutOne->isChecked()) {
      MarkAllButFirst(Owner_->Commands());
    } else {
      const std::string folder = DirBytes_.empty() ? PathFromDisplay(edtDir->text()) : DirBytes_;
      MarkInFolder(Owner_->Commands(), folder, cbxSubDir->isChecked());
    }
  } catch (...) {
    QGuiApplication::restoreOverrideCursor();
    Owner_->AfterBatchMarking();
    throw;
  }
  QGuiApplication::restoreOverrideCursor();
  Owner_->AfterBatchMarking();
  accept();
}
