/*
 * Sets up a tree view and divides its width between a stretching first column and the columns
 * after it. View resizes, column resizes and a restored header all end in KeepPathRoom, which
 * decides whether the first column stretches or holds a minimum width. SetResultModel comes before
 * FitColumns, which reads the column titles from the model. Mouse and keyboard menu requests both
 * go to the ContextMenu callback.
 */
#include "results/widgets/ResultTreeView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "results/widgets/ResultTreeModel.h"

TResultTreeView::TResultTreeView(QWidget* parent) : QTreeView(parent) {
  setIndentation(19);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view measures one row and takes that height for the rest, so no row may be taller than
  // another.
  setUniformRowHeights(true);
  setTextElideMode(Qt::ElideMiddle);  // a path's name stays in view
  setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TResultTreeView::SetResultModel(TResultTreeModel* model) {
  setModel(model);
  QHeaderView* h = header();
  h->setStretchLastSection(false);
  h->setSectionResizeMode(TResultTreeModel::PathColumn, QHeaderView::Stretch);
  // KeepPathRoom resizes the path column itself, so reacting to that column here would make it
  // call itself.
  connect(h, &QHeaderView::sectionResized, this, [this](int column) {
    if (column != TResultTreeModel::PathColumn) KeepPathRoom();
  });
  h->setSectionsClickable(true);
  h->setSortIndicatorShown(true);
  h->setSortIndicator(TResultTreeModel::PathColumn, Qt::DescendingOrder);
  // A run that empties many groups prunes them as one reset, which would
  // fold every remaining group.
  connect(model, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
}

void TResultTreeView::KeepPathRoom() {
  QHeaderView* h = header();
  // A resize can arrive before a model is set, when there is no section 0 to ask.
  if (h->count() == 0) return;
  const int least = kLeastPathChars * fontMetrics().averageCharWidth();
  int figures = 0;
  for (int column = 1; column < h->count(); ++column)
    if (!h->isSectionHidden(column)) figures += h->sectionSize(column);
  // With 7 px characters least is 224: a viewport of 800 and figures of 500 leave 300, so the path
  // stretches; figures of 600 leave 200, so it is set to 224 and the view scrolls by 24.
  const bool roomy = viewport()->width() - figures >= least;
  const auto mode = roomy ? QHeaderView::Stretch : QHeaderView::Interactive;
  // The mode changes first, because a section in Stretch mode ignores resizeSection.
  if (h->sectionResizeMode(0) != mode) h->setSectionResizeMode(0, mode);
  if (!roomy && h->sectionSize(0) < least) h->resizeSection(0, least);
}

void TResultTreeView::FitColumns() {
  QHeaderView* h = header();
  const QFontMetrics metrics = fontMetrics();
  // Room for the header's margins and its sort arrow.
  const int margin = 4 * h->style()->pixelMetric(QStyle::PM_HeaderMargin) +
                     h->style()->pixelMetric(QStyle::PM_HeaderMarkSize) + 2 * metrics.horizontalAdvance(' ');
  const auto fit = [&](int column, const QString& sample) {
    // The title is measured in the header's font and the sample in the view's, as the two may
    // differ.
    const int title = h->fontMetrics().horizontalAdvance(
        model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    h->resizeSection(column, std::max(title, metrics.horizontalAdvance(sample)) + margin);
  };
  fit(TResultTreeModel::FilesColumn, "9999");
  fit(TResultTreeModel::WastedColumn, "99 999 999 999");
  fit(TResultTreeModel::SizeColumn, "99 999 999 999");
  fit(TResultTreeModel::ModifiedColumn, "2000-00-00 00:00:00");
}

void TResultTreeView::RestoreHeader(const QByteArray& state) {
  // The saved state carries resize modes too, so one saved from a narrow tree would bring back
  // Interactive.
  header()->restoreState(state);
  // The first column always takes the room left.
  header()->setSectionResizeMode(TResultTreeModel::PathColumn, QHeaderView::Stretch);
  KeepPathRoom();
}

void TResultTreeView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  KeepPathRoom();
}

void TResultTreeView::contextMenuEvent(QContextMenuEvent* event) {
  if (!ContextMenu) return;
  const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
  // A keyboard request has no mouse position, so the callback gets a null point and must go by the
  // flag.
  ContextMenu(byKeyboard ? QPoint() : event->pos(), byKeyboard);
  event->accept();
}

// Shift+F10 opens the context menu, as the Menu key does.
void TResultTreeView::keyPressEvent(QKeyEvent* event) {
  // Shift must be the sole modifier; Ctrl+Shift+F10 goes on to QTreeView.
  if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
    if (ContextMenu) ContextMenu(QPoint(), true);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

QSize TResultTreeView::sizeHint() const {
  // The style measures a sample text, so the row height is known even without a model.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.text = QStringLiteral("Xg");
  option.features |= QStyleOptionViewItem::HasDisplay;
  const int row = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
  QSize hint = QTreeView::sizeHint();
  hint.setHeight(row * kRowsShown + 2 * frameWidth() + horizontalScrollBar()->sizeHint().height());
  // Room for the figure columns and a path of some 60 characters.
  int figures = 0;
  // A hidden section has size 0 and adds nothing.
  for (int column = 1; column < header()->count(); ++column) figures += header()->sectionSize(column);
  hint.setWidth(std::max(hint.width(), figures + 60 * fontMetrics().averageCharWidth() +
                                           indentation() * 2 + 2 * frameWidth()));
  return hint;
}
