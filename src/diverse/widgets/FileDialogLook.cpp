#include "diverse/widgets/FileDialogLook.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QHeaderView>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

namespace {
// The file model's texts that Qt takes from the system's locale or from a
// catalogue its translations lack: the date of a file and a folder's type.
class TLocalisedFiles : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == 3) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    if (index.column() == 2 && files->isDir(source))
      return QCoreApplication::translate("QFileDialog", "Folder");
    return QIdentityProxyModel::data(index, role);
  }
};


// Sizes the dialog once it is shown: Qt makes its widgets and sets their
// sizes as the dialog shows.
class TFitWhenShown : public QObject {
 public:
  explicit TFitWhenShown(QFileDialog& dialog) : QObject(&dialog), Dialog_(dialog) {
    dialog.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &Dialog_ && event->type() == QEvent::Show && !Done_) {
      Done_ = true;
      // Once Qt has done its own sizing of the dialog being shown.
      QTimer::singleShot(0, this, [this] { Fit(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Fit() {
    QFileDialog& dialog = Dialog_;
    const QFontMetrics metrics = dialog.fontMetrics();
    const QRect screen = dialog.screen()->availableGeometry();
    dialog.resize(QSize(metrics.averageCharWidth() * 140, metrics.height() * 30)
                      .expandedTo(dialog.size())
                      .boundedTo(screen.size() * 9 / 10));
    // The side panel as wide as its widest place.
    auto* splitter = dialog.findChild<QSplitter*>("splitter");
    auto* sidebar = dialog.findChild<QAbstractItemView*>("sidebar");
    if (splitter && sidebar && splitter->count() == 2) {
      const int need =
          sidebar->sizeHintForColumn(0) + sidebar->frameWidth() * 2 + metrics.averageCharWidth() * 2;
      const int total = std::max(2, splitter->width());
      const int side = std::min(std::max(need, splitter->sizes().value(0)), total / 2);
      splitter->setSizes({side, std::max(1, total - side)});
    }
    // The date column as wide as a date of the language.
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
      const QString longest =
          QLocale().toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
      const int need =
          details->fontMetrics().horizontalAdvance(longest) + details->fontMetrics().averageCharWidth() * 3;
      if (details->header()->count() > 3 && details->header()->sectionSize(3) < need)
        details->header()->resizeSection(3, need);
    }
  }

  QFileDialog& Dialog_;
  bool Done_ = false;
};
}  // namespace

void FitFileDialog(QFileDialog& dialog) {
  // A native dialog (where the desktop has one) passes over all this.
  dialog.setProxyModel(new TLocalisedFiles(&dialog));
  new TFitWhenShown(dialog);
}
