/*
 * Builds the marking dialog, takes a folder from typing, the picker or the menu, and on OK runs
 * the chosen marking on the command list. A picked folder is held twice, as text in edtDir and as
 * bytes in DirBytes_; the bytes win as long as they still display as that text. Picker and menu
 * both end in PathMenuClick, and btnOkClick uses the folder, calls AfterMarking_ and closes the
 * dialog.
 */
#include "results/widgets/FilterResult.h"

#include <QCheckBox>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/Mnemonics.h"
#include "diverse/widgets/TypedPath.h"
#include "diverse/widgets/WindowServices.h"
#include "results/AutoMark.h"
#include "results/Commands.h"
#include "settings/SearchPaths.h"


// The command list and the search folders are held by reference, so both must outlive the dialog.
TfrmFilterResult::TfrmFilterResult(TWindowServices& services, TCommandList& commands,
                                   const TSearchPathList& searchFolders,
                                   std::function<void()> afterMarking, QWidget* parent)
    : QDialog(parent),
      S_(services),
      Commands_(commands),
      SearchFolders_(searchFolders),
      AfterMarking_(std::move(afterMarking)) {
  setObjectName("frmFilterResult");
  // Made in tab order, which follows the layout from the top: the choices,
  // the folder with its picker and menu, the buttons.
  rbtAllWithoutOne = Make<QRadioButton>(this, "rbtAllWithoutOne");
  rbtAllDir = Make<QRadioButton>(this, "rbtAllDir");
  edtDir = Make<QLineEdit>(this, "edtDir");
  // Room for a usual path.
  edtDir->setMinimumWidth(edtDir->fontMetrics().averageCharWidth() * 36);
  btnDirSel = Make<QToolButton>(this, "btnDirSel");
  btnDirSel->setText(">>");
  btnDirSel->setFocusPolicy(Qt::TabFocus);
  btnDirMenu = Make<QToolButton>(this, "btnDirMenu");
  btnDirMenu->setText(">");
  btnDirMenu->setFocusPolicy(Qt::TabFocus);
  cbxSubDir = Make<QCheckBox>(this, "cbxSubDir");
  btnOk = Button(this, "btnOk");
  btnOk->setDefault(true);
  btnCancel = Button(this, "btnCancel");
  mnuPath = new QMenu(this);
  mnuPath->setObjectName("mnuPath");

  auto* column = new QVBoxLayout(this);
  column->addWidget(rbtAllWithoutOne);
  column->addWidget(rbtAllDir);
  auto* folder = new QHBoxLayout;
  folder->setSpacing(0);
  folder->addWidget(edtDir, 1);
  folder->addSpacing(2);
  folder->addWidget(btnDirSel);
  folder->addWidget(btnDirMenu);
  column->addLayout(folder);
  column->addWidget(cbxSubDir);
  column->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  column->addLayout(buttons);
  // As high as its contents need; wider for long folders if the user likes.
  column->setSizeConstraint(QLayout::SetMinimumSize);

  connect(btnOk, &QPushButton::clicked, this, Guarded(S_, [this] { btnOkClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDirSel, &QToolButton::clicked, this, Guarded(S_, [this] { btnDirSelClick(); }));
  connect(btnDirMenu, &QToolButton::clicked, this, Guarded(S_, [this] { btnDirMenuClick(); }));
  connect(edtDir, &QLineEdit::textChanged, this, [this] {
    // Typing a folder is enough to select the choice that uses it.
    rbtAllDir->setChecked(true);  // edtDirChange
    // Once an edit makes the text differ, the bytes are gone for good; typing the old text again
    // does not bring them back.
    if (DisplayPath(DirBytes_) != edtDir->text()) DirBytes_.clear();
  });

  ApplyLanguage();
  cbxSubDir->setChecked(true);
  rbtAllWithoutOne->setChecked(true);
  FillPathMenu();
  rbtAllWithoutOne->setFocus();
}

void TfrmFilterResult::ApplyLanguage() {
  setWindowTitle(S_.GetText("AutomaticMarkerFormCaption"));
  btnOk->setText(S_.GetText("ButtonOK"));
  btnCancel->setText(S_.GetText("ButtonCancel"));
  rbtAllWithoutOne->setText(S_.GetText("AutomaticMarkerAllWithoutOne"));
  rbtAllDir->setText(S_.GetText("AutomaticMarkerAllDir"));
  cbxSubDir->setText(S_.GetText("AutomaticMarkerSubDir"));
  AddMissingMnemonics(this);
}

// The menu keeps each search folder beside its item, so no "&" is lost.
void TfrmFilterResult::FillPathMenu() {
  mnuPath->clear();
  for (const std::string& path : SearchFolders_.Items()) {
    // Qt takes a single & as a mnemonic mark; doubled, it shows as itself, so /a&b goes in as
    // /a&&b.
    QAction* item = mnuPath->addAction(DisplayPath(path).replace('&', "&&"));
    // The path is captured by copy, as the loop variable only refers into the list.
    connect(item, &QAction::triggered, this, [this, path] { PathMenuClick(path); });
  }
}

void TfrmFilterResult::PathMenuClick(const std::string& path) {
  // Set before setText, because the textChanged handler compares these bytes with the new text.
  DirBytes_ = path;
  edtDir->setText(DisplayPath(path));
  // Set again in case the line edit altered the text and the handler cleared the bytes.
  DirBytes_ = path;
  // Picking the folder already shown changes no text and sends no signal, so the choice is made
  // here as well.
  rbtAllDir->setChecked(true);
}

void TfrmFilterResult::btnDirSelClick() {
  std::string folder = S_.SelectFolder();
  if (folder.empty()) return;
  // With this, /a/b and /a/b/ both end up as /a/b/.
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
      MarkAllButFirst(Commands_);
    } else {
      const std::string folder = DirBytes_.empty() ? PathFromDisplay(edtDir->text()) : DirBytes_;
      MarkInFolder(Commands_, folder, cbxSubDir->isChecked());
    }
  } catch (...) {
    QGuiApplication::restoreOverrideCursor();
    if (AfterMarking_) AfterMarking_();
    // Goes on to the Guarded wrapper of the slot; accept is not reached, so the dialog stays open.
    throw;
  }
  QGuiApplication::restoreOverrideCursor();
  if (AfterMarking_) AfterMarking_();
  accept();
}
