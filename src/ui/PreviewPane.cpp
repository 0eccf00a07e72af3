/*
 * Reads up to two files on worker threads and shows each result in its own side of a splitter.
 * ShowFiles and Refresh go through Request, which notes the wanted path and starts a read only
 * when that side has none running. Finished then displays the result, or starts over if another
 * path was asked for meanwhile. Path, Loading, RunningPath and Running carry this state; they are
 * used on the window's thread alone, and the worker gets copies.
 */
#include "ui/PreviewPane.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/FormatTime.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"

namespace {
// The box a picture is decoded for when its label has no size yet.
constexpr int kSmallestBox = 256;

// The list of types is built once, on first use. The prefix test keeps out formats that an image
// plugin reads but that are not typed as images.
bool Decodable(const QString& mimeType) {
  static const QList<QByteArray> kTypes = QImageReader::supportedMimeTypes();
  return mimeType.startsWith("image/") && kTypes.contains(mimeType.toLatin1());
}
}  // namespace

// The picture is read through the descriptor that ReadFilePreview hands back, not by opening the
// path again, so a file replaced in between cannot mix two files in one result.
TPreviewResult LoadPreview(const std::string& path, QSize box) {
  TPreviewResult result;
  TFd fd;
  result.Preview = ReadFilePreview(path, kPreviewHeadBytes, &fd);
  if (!fd.Valid() || !Decodable(result.Preview.MimeType)) return result;
  QFile file;
  // DontCloseHandle leaves the descriptor to fd, which still holds it after the QFile is gone.
  if (!file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return result;
  QImageReader reader(&file);
  // Applies the orientation stored in the file, after scaling. A 4000 x 3000 picture stored
  // sideways, in a 400 x 300 box, is decoded at 400 x 300 and turned to 300 x 400, so the second
  // scaling below brings it to 225 x 300.
  reader.setAutoTransform(true);
  // Each side is raised to 256 on its own: 40 x 600 becomes 256 x 600. In a 256 x 256 box a strip
  // of 10000 x 10 would scale to 256 x 0, hence the minimum of one pixel below.
  box = box.expandedTo(QSize(kSmallestBox, kSmallestBox));
  // Large pictures are decoded at the size shown, where the format allows.
  if (const QSize size = reader.size(); size.isValid() && (size.width() > box.width() || size.height() > box.height()))
    reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  // A failed decode gives a null picture, and Display then goes by the kind of the file instead.
  QImage picture = reader.read();
  if (!picture.isNull() && (picture.width() > box.width() || picture.height() > box.height()))
    picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  result.Picture = std::move(picture);
  return result;
}

TPreviewPane::TPreviewPane(TWindowServices& services, QWidget* parent)
    : QWidget(parent), S_(services) {
  setObjectName("pnlResultPreview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splPreview = Make<QSplitter>(this, "splPreview");
  splPreview->setChildrenCollapsible(false);
  layout->addWidget(splPreview);
  for (int i = 0; i < 2; ++i) {
    TSide& side = Sides_[size_t(i)];
    const QString n = QString::number(i + 1);
    side.Panel = new QWidget(splPreview);
    side.Panel->setObjectName("pnlPreview" + n);
    auto* column = new QVBoxLayout(side.Panel);
    column->setContentsMargins(0, 0, 0, 0);
    side.Picture = new QLabel(side.Panel);
    side.Picture->setObjectName("imgPreview" + n);
    side.Picture->setAlignment(Qt::AlignCenter);
    // With its size hint ignored and a minimum of one pixel, the label does not hold the pane at
    // the size of the picture, and setting a pixmap does not resize it.
    side.Picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    side.Picture->setMinimumSize(1, 1);
    side.Picture->installEventFilter(this);
    side.Content = new QPlainTextEdit(side.Panel);
    side.Content->setObjectName("edtPreview" + n);
    side.Content->setReadOnly(true);
    side.Content->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    side.Content->setFocusPolicy(Qt::ClickFocus);
    side.Info = new QTreeWidget(side.Panel);
    side.Info->setObjectName("lbxPreviewInfo" + n);
    side.Info->setColumnCount(1);
    side.Info->setHeaderHidden(true);
    side.Info->setRootIsDecorated(false);
    side.Info->setSelectionMode(QAbstractItemView::NoSelection);
    side.Info->setFocusPolicy(Qt::ClickFocus);
    side.Info->setWordWrap(true);
    side.Info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Picture and Content are shown in turn, so whichever is visible has a stretch of 2 against 1
    // for the facts.
    column->addWidget(side.Picture, 2);
    column->addWidget(side.Content, 2);
    column->addWidget(side.Info, 1);
    side.Watcher = new QFutureWatcher<TPreviewResult>(this);
    connect(side.Watcher, &QFutureWatcherBase::finished, this, [this, i] { Finished(i); });
    splPreview->addWidget(side.Panel);
  }
  Sides_[1].Panel->hide();
  ShowFiles({});
}

// The watchers are children of the pane and are deleted by the base class after Sides_ is gone, so
// they are cut off here first.
TPreviewPane::~TPreviewPane() {
  // A file still being read is left to finish on its own; nothing waits.
  for (TSide& side : Sides_) side.Watcher->disconnect(this);
}

QSize TPreviewPane::sizeHint() const {
  return {fontMetrics().averageCharWidth() * 34, QWidget::sizeHint().height()};
}

QSize TPreviewPane::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 18, QWidget::minimumSizeHint().height()};
}

bool TPreviewPane::Busy() const {
  // Goes by Loading, not Running: a read whose result nobody wants any more does not count.
  return std::any_of(Sides_.begin(), Sides_.end(), [](const TSide& s) { return s.Loading; });
}

void TPreviewPane::ShowFiles(const std::vector<std::string>& paths) {
  Sides_[1].Panel->setVisible(paths.size() == 2);
  // More than two files are treated like none.
  if (paths.empty() || paths.size() > 2) {
    for (int i = 0; i < 2; ++i) {
      TSide& side = Sides_[size_t(i)];
      side.Path.clear();
      // A read may still be running; with Loading false, Finished drops its result.
      side.Loading = false;
      side.Shown = {};
      ShowNote(i, S_.GetText("PreviewNone"));
      emit Shown(i);
    }
    return;
  }
  Request(0, paths[0]);
  if (paths.size() == 2) Request(1, paths[1]);
}

void TPreviewPane::Refresh() {
  for (int i = 0; i < 2; ++i) {
    TSide& side = Sides_[size_t(i)];
    if (side.Path.empty()) continue;
    const std::string path = side.Path;
    // Request ignores a path equal to the current one, so it has to be cleared to force a new
    // read.
    side.Path.clear();
    Request(i, path);
  }
}

void TPreviewPane::Request(int i, const std::string& path) {
  TSide& side = Sides_[size_t(i)];
  if (path == side.Path) return;
  side.Path = path;
  side.Loading = true;
  side.Shown = {};
  ShowNote(i, S_.GetText("PreviewLoading"));
  // If a read is running, Finished starts the one for the new path.
  if (!side.Running) Start(i);
}

void TPreviewPane::Start(int i) {
  TSide& side = Sides_[size_t(i)];
  side.Running = true;
  side.RunningPath = side.Path;
  // The picture takes the place of the text box, which shows meanwhile.
  const QSize box = side.Picture->isVisible() ? side.Picture->size() : side.Content->size();
  // The lambda owns copies of the loader and the path and uses nothing of the pane, so the read
  // can outlast it.
  side.Watcher->setFuture(QtConcurrent::run([loader = Loader, path = side.Path, box] {
    return loader(path, box);
  }));
}

// A result for a file no longer asked for is dropped, and the file asked
// for meanwhile is read next.
void TPreviewPane::Finished(int i) {
  TSide& side = Sides_[size_t(i)];
  side.Running = false;
  if (!side.Loading) return;
  // If A is being read while B and then C are asked for, A's result is dropped and C is read next;
  // B is never read. If A is asked for again before it finishes, its result is used.
  if (side.RunningPath != side.Path) {
    Start(i);
    return;
  }
  side.Shown = side.Watcher->result();
  side.Loading = false;
  Display(i);
  emit Shown(i);
}

// Puts the side back to an empty text box with a note and no facts. Shown is left alone, so
// Display can call this first and still read the result.
void TPreviewPane::ShowNote(int i, const QString& note) {
  TSide& side = Sides_[size_t(i)];
  side.Picture->clear();
  side.Picture->hide();
  side.Content->show();
  side.Content->clear();
  side.Content->setPlaceholderText(note);
  side.Info->clear();
}

void TPreviewPane::Display(int i) {
  TSide& side = Sides_[size_t(i)];
  const TFilePreview& p = side.Shown.Preview;
  ShowNote(i, QString());
  if (!side.Shown.Picture.isNull()) {
    side.Content->hide();
    side.Picture->show();
    // The label may not have its final size yet; when the layout resizes it, eventFilter fits the
    // picture again.
    FitPicture(i);
  } else {
    switch (p.Kind) {
      case TPreviewKind::Text: {
        QString text = QString::fromUtf8(p.Head.data(), qsizetype(p.Head.size()));
        // A cut can fall inside a multi-byte character: when only the first of the two bytes of
        // "é" was read, it decodes to a replacement character, which is removed here.
        if (p.Cut)
          while (text.endsWith(QChar::ReplacementCharacter)) text.chop(1);
        side.Content->setPlainText(text);
        break;
      }
      case TPreviewKind::Binary: side.Content->setPlaceholderText(S_.GetText("PreviewBinary")); break;
      case TPreviewKind::Empty: side.Content->setPlaceholderText(S_.GetText("PreviewEmpty")); break;
      case TPreviewKind::NotRegular:
        side.Content->setPlaceholderText(S_.GetText("PreviewNotRegular"));
        break;
      case TPreviewKind::Gone: side.Content->setPlaceholderText(S_.GetText("PreviewGone")); break;
      case TPreviewKind::Unreadable:
        side.Content->setPlaceholderText(
            FormatMessage1(S_.GetText("PreviewUnreadable"), QString::fromLocal8Bit(std::strerror(p.Error))));
        break;
    }
  }
  // Without facts the list stays empty, as ShowNote left it.
  if (!p.Facts.Known) return;
  // A file of a decodable type counts as an image even when decoding it failed.
  const QString kind = !side.Shown.Picture.isNull() || Decodable(p.MimeType)
                           ? S_.GetText("PreviewKindImage")
                       : p.Kind == TPreviewKind::Text ? S_.GetText("PreviewKindText")
                                                      : S_.GetText("PreviewKindOther");
  const QString type = p.MimeType.isEmpty() ? kind : kind + " (" + p.MimeType + ")";
  // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type:
  // mode 0100644 is shown as 644.
  const std::pair<const char*, QString> rows[] = {
      {"PreviewType", type},
      {"PreviewSize", QString::fromStdString(FormatSize(p.Facts.Size))},
      {"PreviewModified", FormatTime(p.Facts.Modified.Sec)},
      {"PreviewChanged", FormatTime(p.Facts.Changed.Sec)},
      {"PreviewAccessed", FormatTime(p.Facts.Accessed.Sec)},
      {"PreviewPermissions", QString::fromStdString(PermissionsText(p.Facts.Mode)) + " (" +
                                 QString::number(p.Facts.Mode & 07777, 8) + ")"},
      {"PreviewLinks", QString::number(p.Facts.Links)},
  };
  for (const auto& [key, value] : rows) {
    auto* row = new QTreeWidgetItem(side.Info, {S_.GetText(key) + ": " + value});
    // Key and value are stored apart from the text, so they can be read without taking a
    // translated line to pieces.
    row->setData(0, kInfoKeyRole, QString::fromLatin1(key));
    row->setData(0, kInfoValueRole, value);
  }
}

// Scales from the stored picture, not from the pixmap on show, so repeated resizing does not add
// up losses. A smaller picture is not enlarged; 200 x 100 in a 100 x 100 label becomes 100 x 50.
void TPreviewPane::FitPicture(int i) {
  TSide& side = Sides_[size_t(i)];
  const QImage& picture = side.Shown.Picture;
  if (picture.isNull()) return;
  const QSize box = side.Picture->size();
  const QImage fitted = picture.width() > box.width() || picture.height() > box.height()
                            ? picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : picture;
  side.Picture->setPixmap(QPixmap::fromImage(fitted));
}

// Builds the texts again from the state held, without reading a file.
void TPreviewPane::ApplyLanguage() {
  for (int i = 0; i < 2; ++i) {
    TSide& side = Sides_[size_t(i)];
    if (side.Path.empty()) ShowNote(i, S_.GetText("PreviewNone"));
    else if (side.Loading) ShowNote(i, S_.GetText("PreviewLoading"));
    else Display(i);
  }
}

// Only watches: the resize still goes on to the label. Hidden labels are skipped, since Display
// fits the picture when it shows one.
bool TPreviewPane::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize)
    for (int i = 0; i < 2; ++i)
      if (watched == Sides_[size_t(i)].Picture && Sides_[size_t(i)].Picture->isVisible()) FitPicture(i);
  return QWidget::eventFilter(watched, event);
}
