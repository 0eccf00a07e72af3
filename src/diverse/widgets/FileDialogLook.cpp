#include "diverse/widgets/FileDialogLook.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QSplitter>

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
}  // namespace

void FitFileDialog(QFileDialog& dialog) {
  // A native dialog (where the desktop has one) passes over all this.
  dialog.setProxyModel(new TLocalisedFiles(&dialog));
  const QFontMetrics metrics = dialog.fontMetrics();
  const QRect screen = (dialog.parentWidget() ? dialog.parentWidget()->screen()
                                              : QGuiApplication::primaryScreen())
                           ->availableGeometry();
  dialog.resize(QSize(metrics.averageCharWidth() * 100, metrics.height() * 30)
                    .expandedTo(dialog.sizeHint())
                    .boundedTo(screen.size() * 9 / 10));
  // The side panel as wide as its widest place.
  auto* splitter = dialog.findChild<QSplitter*>("splitter");
  auto* sidebar = dialog.findChild<QAbstractItemView*>("sidebar");
  if (splitter && sidebar && splitter->count() == 2) {
    const int need = sidebar->sizeHintForColumn(0) + sidebar->frameWidth() * 2 + metrics.averageCharWidth() * 2;
    const int total = dialog.width();
    const int side = std::min(std::max(need, splitter->sizes().value(0)), total / 2);
    splitter->setSizes({side, std::max(1, total - side)});
  }
}
