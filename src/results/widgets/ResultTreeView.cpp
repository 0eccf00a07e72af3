/*
 * Lays out the columns of the result tree and passes on requests for its context menu. The header
 * has sections only once SetResultModel has set a model, so widths are fitted and columns hidden
 * after that. Changes of a column's width, of the columns shown or of the view's size lead to
 * KeepFolderRoom, which chooses between a stretching folder column and a view that scrolls
 * sideways. What the user hid of the kept file's and the picture columns is held in flags apart
 * from the header's hidden state, since those columns also come and go with the model's content.
 */
#include "results/widgets/ResultTreeView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <tuple>

#include "results/widgets/ResultTreeModel.h"

// Defined here because the header only forward-declares the model, so its column numbers are not
// known there.
const int TResultTreeView::kDimensions = TResultTreeModel::DimensionsColumn;

namespace {
// The widest dimensions a picture is likely to show.
QString DimensionsSample() { return QString::fromUtf8("99999 \u00d7 99999 WebP"); }
}  // namespace
const int TResultTreeView::kDistance = TResultTreeModel::DistanceColumn;

TResultTreeView::TResultTreeView(QWidget* parent) : QTreeView(parent) {
  setIndentation(19);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view then takes one row's height for all of them instead of measuring each line, which a
  // long result needs; a line that is taller would not get more room.
  setUniformRowHeights(true);
  setTextElideMode(Qt::ElideMiddle);  // a folder's both ends stay in view
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TResultTreeView::SetResultModel(TResultTreeModel* model) {
  Model_ = model;
  // Comes before the header calls: the sections they address are made from the model's columns.
  setModel(model);
  QHeaderView* h = header();
  h->setStretchLastSection(false);
  h->setSectionResizeMode(QHeaderView::Interactive);
  h->setSectionResizeMode(TResultTreeModel::FolderColumn, QHeaderView::Stretch);
  h->setSectionHidden(TResultTreeModel::KeptColumn, true);
  h->setSectionHidden(kDimensions, true);
  h->setSectionHidden(kDistance, true);
  // A picture's facts right after its folder, where they are seen first.
  h->moveSection(h->visualIndex(kDimensions), TResultTreeModel::FolderColumn + 1);
  // The first move put the dimensions at position 2 and left the distance at 8; this one brings it
  // to 3. The order becomes name, folder, dimensions, distance, kept file, size and so on, while
  // the column numbers used in the code stay the same.
  h->moveSection(h->visualIndex(kDistance), TResultTreeModel::FolderColumn + 2);
  // The folder column is left out because KeepFolderRoom resizes it itself and would be called
  // again from its own change.
  connect(h, &QHeaderView::sectionResized, this, [this](int column) {
    if (column != TResultTreeModel::FolderColumn) KeepFolderRoom();
  });
  h->setSectionsClickable(true);
  h->setSortIndicatorShown(true);
  // Set before sorting is enabled, because enabling it sorts at once by the column and order the
  // indicator shows.
  h->setSortIndicator(TResultTreeModel::SizeColumn, Qt::DescendingOrder);
  setSortingEnabled(true);
  h->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(h, &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint& pos) { ColumnMenu()->popup(header()->viewport()->mapToGlobal(pos)); });
  // A run that empties many groups prunes them as one reset, which would
  // fold every remaining group.
  connect(model, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
}

void TResultTreeView::KeepFolderRoom() {
  QHeaderView* h = header();
  // A resize can arrive before a model is set, when there is no folder section to ask or change.
  if (h->count() == 0) return;
  const int folder = TResultTreeModel::FolderColumn;
  const int least = kLeastFolderChars * fontMetrics().averageCharWidth();
  int others = 0;
  for (int column = 0; column < h->count(); ++column)
    if (column != folder && !h->isSectionHidden(column)) others += h->sectionSize(column);
  // With characters 7 pixels wide, least is 32 * 7 = 224. In a viewport of 900, other columns of
  // 650 leave 250 and the folder stretches; at 700 they leave 200, so it is held at 224 and the
  // 924 in total scroll.
  const bool roomy = viewport()->width() - others >= least;
  const auto mode = roomy ? QHeaderView::Stretch : QHeaderView::Interactive;
  if (h->sectionResizeMode(folder) != mode) h->setSectionResizeMode(folder, mode);
  // Only widens: a folder column dragged wider than least keeps its width. The mode is changed
  // first, as a stretching section takes its width from the room left.
  if (!roomy && h->sectionSize(folder) < least) h->resizeSection(folder, least);
}

// Room for the header's margins and its sort arrow.
int TResultTreeView::HeaderMargin() const {
  const QHeaderView* h = header();
  return 4 * h->style()->pixelMetric(QStyle::PM_HeaderMargin) + h->style()->pixelMetric(QStyle::PM_HeaderMarkSize) +
         2 * fontMetrics().horizontalAdvance(' ');
}

void TResultTreeView::WidenForTitles() {
  QHeaderView* h = header();
  for (int column = 0; column < h->count(); ++column) {
    if (column == TResultTreeModel::FolderColumn) continue;  // it stretches
    // An empty sample has no width, so this is the title's width plus the margin.
    const int title = FitWidth(column, QString());
    if (h->sectionSize(column) < title) h->resizeSection(column, title);
  }
}

// The width column needs for its title and for sample, the widest value it
// is likely to show.
int TResultTreeView::FitWidth(int column, const QString& sample) const {
  // The title is measured in the header's font and the sample in the view's, as each is drawn. A
  // model must be set. A title of 60 and a sample of 90 with a margin of 30 give 120.
  const int title = header()->fontMetrics().horizontalAdvance(
      model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
  return std::max(title, fontMetrics().horizontalAdvance(sample)) + HeaderMargin();
}

void TResultTreeView::FitColumns() {
  QHeaderView* h = header();
  const auto fit = [&](int column, const QString& sample) { h->resizeSection(column, FitWidth(column, sample)); };
  // Only a starting width; FitNameColumn widens it to the names of a result.
  fit(TResultTreeModel::NameColumn, QString(12, 'x'));
  fit(TResultTreeModel::FilesColumn, "9999");
  fit(TResultTreeModel::WastedColumn, "99 999 999 999");
  fit(TResultTreeModel::SizeColumn, "99 999 999 999");
  fit(TResultTreeModel::ModifiedColumn, "2000-00-00 00:00:00");
  // This column and the two below may be hidden now; the header keeps the width for when they
  // show.
  fit(TResultTreeModel::KeptColumn, QString(40, 'x'));
  fit(kDimensions, DimensionsSample());
  fit(kDistance, "99");
}

void TResultTreeView::ShowPictureColumns() {
  const bool pictures = Model_ && Model_->HasPictures();
  QHeaderView* h = header();
  // Both tuples need the same type for the list to be deduced, hence a QString for the second
  // sample too.
  for (const auto& [column, hidden, sample] : {std::tuple{kDimensions, PicturesHidden_[0], DimensionsSample()},
                                               std::tuple{kDistance, PicturesHidden_[1], QStringLiteral("99")}}) {
    // Read before the change below, so that only a column appearing now is widened and one already
    // showing keeps the width the user gave it.
    const bool wasHidden = h->isSectionHidden(column);
    h->setSectionHidden(column, !pictures || hidden);
    // A width kept while the column was hidden (as a stored view state
    // gives it) may be too narrow for the dimensions it now shows.
    if (wasHidden && !h->isSectionHidden(column))
      h->resizeSection(column, std::max(h->sectionSize(column), FitWidth(column, sample)));
  }
  KeepFolderRoom();
}

// Measured in bold, as a marked file shows, beside the marker or lock and
// below a group's indentation.
void TResultTreeView::FitNameColumn() {
  if (!Model_) return;
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  int widest = header()->fontMetrics().horizontalAdvance(
      Model_->headerData(TResultTreeModel::NameColumn, Qt::Horizontal, Qt::DisplayRole).toString());
  // The names with the most bytes are not surely the widest in pixels, so up to 200 candidates are
  // measured.
  for (const QString& name : Model_->LongestNames(200)) widest = std::max(widest, metrics.horizontalAdvance(name));
  const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  // With a widest name of 200, an icon of 16, a margin of 3, a space of 4 and an indentation of
  // 19, the tree needs 200 + 16 + 12 + 8 + 38 = 274. The flat list has no indentation and needs
  // 236.
  const int width = widest + icon + 4 * margin + 2 * metrics.horizontalAdvance(' ') +
                    (rootIsDecorated() ? 2 * indentation() : 0);
  if (header()->sectionSize(TResultTreeModel::NameColumn) < width)
    header()->resizeSection(TResultTreeModel::NameColumn, width);
}

void TResultTreeView::RestoreHeader(const QByteArray& state) {
  header()->restoreState(state);
  // The folder column always takes the room left, and the kept file's
  // column shows only in the flat list.
  header()->setSectionResizeMode(TResultTreeModel::FolderColumn, QHeaderView::Stretch);
  // The column menu does not offer the name column, so one hidden by the state could not be
  // brought back there.
  header()->setSectionHidden(TResultTreeModel::NameColumn, false);
  // For the kept file's and the picture columns the flags held here and the model decide, whatever
  // the state says.
  ShowKeptColumn();
  ShowPictureColumns();
}

void TResultTreeView::SetDuplicatesOnly(bool on) {
  if (!Model_) return;
  // The model switches first, since ShowKeptColumn asks it which form is shown.
  Model_->SetDuplicatesOnly(on);
  setRootIsDecorated(!on);
  ShowKeptColumn();
  KeepFolderRoom();
}

void TResultTreeView::SetKeptColumnHidden(bool hidden) {
  KeptHidden_ = hidden;
  ShowKeptColumn();
  KeepFolderRoom();
}

void TResultTreeView::ShowKeptColumn() {
  header()->setSectionHidden(TResultTreeModel::KeptColumn, !(Model_ && Model_->DuplicatesOnly()) || KeptHidden_);
}

QMenu* TResultTreeView::ColumnMenu() {
  if (!ColumnMenu_) {
    ColumnMenu_ = new QMenu(this);
    ColumnMenu_->setObjectName("mnuResultColumns");
    // Actions are added in column order, so an action's place in the menu is its column number;
    // the refresh below relies on that.
    for (int column = 0; column < TResultTreeModel::ColumnCount; ++column) {
      QAction* action = ColumnMenu_->addAction(QString());
      action->setObjectName("actColumn" + QString::number(column));
      action->setCheckable(true);
      connect(action, &QAction::toggled, this, [this, column](bool shown) {
        if (column == TResultTreeModel::KeptColumn) {
          SetKeptColumnHidden(!shown);
          return;
        }
        if (IsPictureColumn(column)) {
          // The comparison serves as index: 0 for the dimensions, 1 for the distance.
          PicturesHidden_[column == kDistance] = !shown;
          ShowPictureColumns();
          return;
        }
        header()->setSectionHidden(column, !shown);
        KeepFolderRoom();
      });
    }
  }
  const bool flat = Model_ && Model_->DuplicatesOnly();
  const bool pictures = Model_ && Model_->HasPictures();
  const QList<QAction*> actions = ColumnMenu_->actions();
  for (int column = 0; column < int(actions.size()); ++column) {
    QAction* action = actions[column];
    // Without this, setChecked would emit toggled and the handler would act on a mere refresh as
    // if the user had clicked.
    const QSignalBlocker quiet(action);
    action->setText(model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    action->setVisible(column != TResultTreeModel::NameColumn &&
                       (column != TResultTreeModel::KeptColumn || flat) && (!IsPictureColumn(column) || pictures));
    // For the kept file's and the picture columns the mark shows the user's choice, as the header
    // may hide them for other reasons.
    action->setChecked(column == TResultTreeModel::KeptColumn ? !KeptHidden_
                       : IsPictureColumn(column)         ? !PicturesHidden_[column == kDistance]
                                                         : !header()->isSectionHidden(column));
  }
  return ColumnMenu_;
}

void TResultTreeView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  KeepFolderRoom();
}

void TResultTreeView::contextMenuEvent(QContextMenuEvent* event) {
  if (!ContextMenu) return;
  const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
  // By keyboard the point is null and says nothing of a place; the handler must choose one when
  // byKeyboard is true.
  ContextMenu(byKeyboard ? QPoint() : event->pos(), byKeyboard);
  event->accept();
}

// Shift+F10 opens the context menu, as the Menu key does.
void TResultTreeView::keyPressEvent(QKeyEvent* event) {
  // Shift must be the only modifier; other combinations with F10 go to the base class.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    if (ContextMenu) ContextMenu(QPoint(), true);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

QSize TResultTreeView::sizeHint() const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.text = QStringLiteral("Xg");
  option.features |= QStyleOptionViewItem::HasDisplay;
  // The style measures a made-up one-line item, so the height is right even while the tree is
  // empty.
  const int row = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
  QSize hint = QTreeView::sizeHint();
  hint.setHeight(row * kRowsShown + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height());
  // Room for the other columns and a folder of some 40 characters.
  int others = 0;
  for (int column = 0; column < header()->count(); ++column)
    if (column != TResultTreeModel::FolderColumn && !header()->isSectionHidden(column)) others += header()->sectionSize(column);
  hint.setWidth(std::max(hint.width(), others + 40 * fontMetrics().averageCharWidth() +
                                           indentation() * 2 + 2 * frameWidth()));
  return hint;
}
