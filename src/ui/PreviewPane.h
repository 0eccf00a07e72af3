#pragma once
// The result page's preview beside the tree: for one file, or two side by
// side, its picture scaled to fit or its first lines of text, and its
// name, folder, type, size, dimensions, times, permissions and number of
// links. Two files are compared in one table, a row for each fact with a
// column for each file, the facts that differ in bold. Files are read and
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
class QTableWidget;
class TWindowServices;

// What the worker hands back: the file's preview and, for a picture, the
// picture no larger than the box asked for.
struct TPreviewResult {
  TFilePreview Preview;
  QImage Picture;
  QSize PictureSize;  // of the picture in the file as shown (turned), before any scaling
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
    QPlainTextEdit* Content = nullptr;  // text
    QLabel* Note = nullptr;             // in the place of text that is not shown
    // Name, folder, type, size, dimensions, times, permissions and links, a
    // line each ("Size: 4"), the key and the value also apart. Of one file
    // shown alone; two are compared in the table below both.
    QTableWidget* Info = nullptr;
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
  // Two files' facts: for each fact a line with its name across both
  // columns, then a line with each file's value (key and value in the
  // roles above, bold where they differ); the name first.
  QTableWidget* lbxPreviewCompare;
  QLabel* lblPreviewDiffers;  // says what bold means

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
  // The facts of a side as (key, value), in the order shown.
  std::vector<std::pair<const char*, QString>> Facts(int side) const;
  void ShowComparison();

  TWindowServices& S_;
  std::array<TSide, 2> Sides_;
  QWidget* PnlCompare_;  // the table and its note
  QSplitter* splCompare_;  // the files above, the table below
  bool CompareSized_ = false;
};
