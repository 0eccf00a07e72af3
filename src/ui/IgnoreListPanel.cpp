/*
 * Shows the ignored pairs of the settings and removes the selected ones or all of them. The
 * settings own the list: both buttons store a changed list there and then call ShowPairs, which
 * rebuilds every row. Nothing here watches the settings, so a change made elsewhere appears only
 * after another ShowPairs.
 */
#include "ui/IgnoreListPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "diverse/Diverse.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"
#include "settings/Settings.h"

namespace {
// Each row carries the two paths of its pair under these roles.
constexpr int kFirstRole = Qt::UserRole, kSecondRole = Qt::UserRole + 1;
}

TIgnoreListPanel::TIgnoreListPanel(TWindowServices& services, TSettings& settings, QWidget* parent)
    : QWidget(parent), S_(services), Settings_(settings) {
  setObjectName("pnlIgnore");
  lblIgnore = Make<QLabel>(this, "lblIgnore");
  lblIgnoreCount = Make<QLabel>(this, "lblIgnoreCount");
  lbxIgnore = Make<QListWidget>(this, "lbxIgnore");
  lbxIgnore->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lbxIgnore->setUniformItemSizes(true);
  lblIgnore->setBuddy(lbxIgnore);
  lblIgnore->setWordWrap(true);
  btnIgnoreRemove = Button(this, "btnIgnoreRemove");
  btnIgnoreClear = Button(this, "btnIgnoreClear");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(lblIgnore, 0, 0);
  grid->addWidget(lblIgnoreCount, 0, 1, Qt::AlignRight | Qt::AlignBottom);
  // The list spans rows 1 to 3; row 3 takes the spare height, which keeps the two buttons together
  // at the top.
  grid->addWidget(lbxIgnore, 1, 0, 3, 1);
  grid->addWidget(btnIgnoreRemove, 1, 1);
  grid->addWidget(btnIgnoreClear, 2, 1);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(3, 1);
  connect(btnIgnoreRemove, &QPushButton::clicked, this, Guarded(S_, [this] { btnIgnoreRemoveClick(); }));
  connect(btnIgnoreClear, &QPushButton::clicked, this, Guarded(S_, [this] { btnIgnoreClearClick(); }));
}

void TIgnoreListPanel::ApplyLanguage() {
  lblIgnore->setText(S_.GetText("LabelIgnoreList"));
  btnIgnoreRemove->setText(S_.GetText("IgnoreRemove"));
  btnIgnoreClear->setText(S_.GetText("IgnoreClear"));
  ShowPairs();
}

void TIgnoreListPanel::ShowPairs() {
  lbxIgnore->clear();
  const TIgnoreList& list = Settings_.IgnoreList();
  for (const auto& [a, b] : list.Pairs()) {
    const QString text = DisplayPath(a) + QStringLiteral("  \u2194  ") + DisplayPath(b);
    auto* item = new QListWidgetItem(text);
    item->setToolTip(DisplayPath(a) + "\n" + DisplayPath(b));
    // The paths' own bytes are kept, so removal does not depend on the text shown.
    item->setData(kFirstRole, QByteArray::fromStdString(a));
    item->setData(kSecondRole, QByteArray::fromStdString(b));
    lbxIgnore->addItem(item);
  }
  lblIgnoreCount->setText(FormatMessage1(S_.GetText("IgnoreListCount"), QString::number(list.Size())));
  btnIgnoreClear->setEnabled(!list.Empty());
  // Follows the list, not the selection; a click with nothing selected is ignored by the handler.
  btnIgnoreRemove->setEnabled(!list.Empty());
}

void TIgnoreListPanel::btnIgnoreRemoveClick() {
  const QList<QListWidgetItem*> selected = lbxIgnore->selectedItems();
  if (selected.isEmpty()) return;
  // A copy takes all removals and is stored once.
  TIgnoreList list = Settings_.IgnoreList();
  for (const QListWidgetItem* item : selected)
    list.Remove(item->data(kFirstRole).toByteArray().toStdString(), item->data(kSecondRole).toByteArray().toStdString());
  Settings_.SetIgnoreList(list);
  // This deletes the items that selected points to, so it has to come last.
  ShowPairs();
}

void TIgnoreListPanel::btnIgnoreClearClick() {
  // An empty list returns before the question is asked.
  if (Settings_.IgnoreList().Empty() || !S_.AskYesNo(S_.GetText("mesWantClearIgnore"))) return;
  Settings_.SetIgnoreList({});
  ShowPairs();
}
