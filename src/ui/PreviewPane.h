#pragma once
// The result page's preview beside the tree: for one file, or two side by
// side, its picture scaled to fit or its first lines of text, and its type,
// size, times, permissions and number of links. Files are read and
// pictures decoded on a worker thread; the window never waits for them,
// and what arrives for a file no longer asked for is dropped.

#include <QFutureWatcher>
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "results/FilePreview.h"

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;
class TWindowServices;

// What the worker hands back: the file's preview and, for a picture, the
// picture no larger than the box asked for.
struct TPreviewResult {
  TFilePreview Preview;
  QImage Picture;
};

// The bytes of a file read for the preview (text is shown from them).
inline constexpr size_t kPreviewHeadBytes = 16 * 1024;

// Reads the file at path for the preview; runs on a worker thread.
TPreviewResult LoadPreview(const std::string& path, QSize box);

class TPreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit TPreviewPane(TWindowServices& services, QWidget* parent = nullptr);
  ~TPreviewPane() override;

  // Shows the files of paths (up to two, side by side); none shows a hint.
  void ShowFiles(const std::vector<std::string>& paths);
  // Reads the files shown again.
  void Refresh();
  void ApplyLanguage();

  // The reader run on the worker thread (LoadPreview unless replaced).
  std::function<TPreviewResult(const std::string& path, QSize box)> Loader = LoadPreview;

  enum { kInfoKeyRole = Qt::UserRole, kInfoValueRole };
  struct TSide {
    QWidget* Panel = nullptr;
    QLabel* Picture = nullptr;       // a picture, scaled to fit
    QPlainTextEdit* Content = nullptr;  // text, or a note in its place
    // Type, size, times, permissions and links, a line each ("Size: 4"),
    // the key and the value also apart.
    QTreeWidget* Info = nullptr;
    std::string Path;                // the file shown or being read
    bool Loading = false;            // Path's result has not arrived yet
    TPreviewResult Shown;            // the last result shown for Path
    // The worker: one file read at a time; the next waits its turn.
    QFutureWatcher<TPreviewResult>* Watcher = nullptr;
    std::string RunningPath;
    bool Running = false;
  };
  const TSide& Side(int side) const { return Sides_[size_t(side)]; }
  // Whether a result is still awaited for either side.
  bool Busy() const;

  QSplitter* splPreview;

  // Room for some 34 characters of its font beside the tree, at least 18.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A result reached the side (or a hint replaced it).
  void Shown(int side);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Request(int side, const std::string& path);
  void Start(int side);
  void Finished(int side);
  void Display(int side);
  void ShowNote(int side, const QString& note);
  void FitPicture(int side);

  TWindowServices& S_;
  std::array<TSide, 2> Sides_;
};
