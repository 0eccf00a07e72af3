/*
 * Shows one or two files with their facts, reading them on worker threads and touching widgets
 * only in the window's thread. ShowFiles passes each path to Request, which shows a loading note
 * and starts a read; Finished takes the result and Display fills the side from it. Each side has
 * one read running at most, and its Path, Loading and Running fields decide whether a result is
 * shown, dropped or followed by another read. Facts derives the lines from that state, both for a
 * single file's table and for the comparison of two, so the state must be set before anything is
 * redrawn.
 */
#include "ui/PreviewPane.h"

#include "diverse/widgets/ShownPath.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/FormatTime.h"
#include "diverse/UnbrokenNumbers.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/WindowServices.h"

namespace {
// The box a picture is decoded for when its label has no size yet.
constexpr int kSmallestBox = 256;

// Being an image is not enough: one of Qt's installed readers must also handle the type. The list
// is built once, and C++ makes that first use safe when two workers arrive together.
bool Decodable(const QString& mimeType) {
  static const QList<QByteArray> kTypes = QImageReader::supportedMimeTypes();
  return mimeType.startsWith("image/") && kTypes.contains(mimeType.toLatin1());
}

// A name or a folder that a word-wrapping view can break: after each "/",
// "_" or "-", and inside a long run without any, every dozen characters
// (a view elides a word it cannot break).
QString Breakable(const QString& text) {
  constexpr int kLongestRun = 12;
  QString out;
  out.reserve(text.size() + text.size() / 4);
  int run = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    out += c;
    run = c.isSpace() ? 0 : run + 1;
    // No break is put at the very end or between the halves of a surrogate pair. If the twelfth
    // unit is a high surrogate, the run goes on to 13 and the break follows its low half.
    if (i + 1 >= text.size() || c.isHighSurrogate()) continue;
    if (c == '/' || c == '_' || c == '-' || run >= kLongestRun) {
      // A zero-width space: "my_file" can now break after "my_", and a plain run of 16 letters
      // after the twelfth. It is in the shown text only, so comparisons must use the unbroken
      // value.
      out += QChar(0x200B);
      run = 0;
    }
  }
  return out;
}

// Lines of facts as high as their wrapped text: Qt's own measure counts a
// few pixels more width than its drawing leaves, so the last line of a
// wrapped text could end in "..." instead.
class TWrappedFacts : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* view = item.widget;
    const QStyle* style = view ? view->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // One average character narrower than the room between the margins, so text wraps here no
    // later than when it is drawn. The lower limit of 1 covers a rectangle that has no width yet.
    const int width = std::max(1, item.rect.width() - 2 * margin - item.fontMetrics.averageCharWidth());
    // The huge height only keeps the measure from being bounded downwards; the wrapped text's own
    // height is what counts.
    const QRect text = item.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20),
                                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.text);
    const QSize own = QStyledItemDelegate::sizeHint(option, index);
    // The room Qt leaves around one line, around all of them.
    const int around = std::max(0, own.height() - item.fontMetrics.height());
    return {own.width(), std::max(own.height(), text.height() + around)};
  }
};

// The order of the rows in the comparison. A fact added to Facts must be added here too, or it
// shows for a single file but not when two are compared.
constexpr const char* kFactOrder[] = {"PreviewName",     "PreviewFolder",   "PreviewType",
                                     "PreviewSize",     "PreviewDimensions", "PreviewModified",
                                     "PreviewChanged",  "PreviewAccessed", "PreviewPermissions",
                                     "PreviewLinks"};

bool IsPathFact(std::string_view key) { return key == "PreviewName" || key == "PreviewFolder"; }
}  // namespace

// Uses no widgets and returns a QImage rather than a QPixmap, because it runs outside the window's
// thread. Each early return still carries the preview, just without a picture.
TPreviewResult LoadPreview(const std::string& path, QSize box) {
  TPreviewResult result;
  TFd fd;
  result.Preview = ReadFilePreview(path, kPreviewHeadBytes, &fd);
  if (!fd.Valid() || !Decodable(result.Preview.MimeType)) return result;
  QFile file;
  // The picture is read through the descriptor the preview was read from, so both come from the
  // same file even if the path is replaced in between. TFd keeps ownership, hence DontCloseHandle.
  if (!file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return result;
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  // At least 256 on each side: a label that is still 1 by 1 would otherwise get a picture of one
  // pixel.
  box = box.expandedTo(QSize(kSmallestBox, kSmallestBox));
  // Large pictures are decoded at the size shown, where the format allows.
  if (const QSize size = reader.size(); size.isValid() && (size.width() > box.width() || size.height() > box.height()))
    reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  // The size as shown: a picture its orientation turns a quarter swaps its sides.
  result.PictureSize = reader.size();
  // The tested bit is part of each transformation that includes a quarter turn, 270 degrees and
  // the mirrored ones too. A 4000 by 3000 photo turned this way is reported as 3000 by 4000.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) result.PictureSize.transpose();
  // A failed read gives a null picture, not an error. Display then goes by the preview's kind,
  // while the dimensions still show if the reader could tell them beforehand.
  QImage picture = reader.read();
  // The size set above applies before the turn, so a turned picture may still be too large. With a
  // box of 800 by 600, that 4000 by 3000 photo is decoded at 800 by 600, turned to 600 by 800 and
  // reduced here to 450 by 600. Formats that cannot tell their size before decoding are reduced
  // here as well.
  if (!picture.isNull() && (picture.width() > box.width() || picture.height() > box.height()))
    picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (!result.PictureSize.isValid() && !picture.isNull()) result.PictureSize = picture.size();
  result.Picture = std::move(picture);
  return result;
}

// Builds two equal sides and the comparison below them, then shows the empty state. ShowFiles
// comes last because it uses the widgets of both sides and PnlCompare_, which has no value until
// it is assigned here.
TPreviewPane::TPreviewPane(TWindowServices& services, QWidget* parent)
    : QWidget(parent), S_(services) {
  setObjectName("pnlResultPreview");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The two files above, their facts compared below; the border between
  // them moves.
  auto* splCompare = Make<QSplitter>(this, "splPreviewCompare");
  splCompare_ = splCompare;
  splCompare->setOrientation(Qt::Vertical);
  splCompare->setChildrenCollapsible(false);
  layout->addWidget(splCompare);
  splPreview = Make<QSplitter>(splCompare, "splPreview");
  splPreview->setChildrenCollapsible(false);
  splCompare->addWidget(splPreview);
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
    // A label otherwise asks for the size of its pixmap, so a picture could widen the pane and
    // keep it from shrinking. Ignoring the hint, with a minimum of 1 by 1, leaves the size to the
    // layout, and the picture is fitted to that.
    side.Picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    side.Picture->setMinimumSize(1, 1);
    // Resizes of the label reach eventFilter, which fits the picture again.
    side.Picture->installEventFilter(this);
    side.Content = new QPlainTextEdit(side.Panel);
    side.Content->setObjectName("edtPreview" + n);
    side.Content->setReadOnly(true);
    side.Content->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    side.Content->setFocusPolicy(Qt::ClickFocus);
    // A label of its own, not the text box's placeholder: the text box
    // repaints only the part of a new placeholder that a longer old one
    // did not cover, so a fragment of the old one stayed.
    side.Note = new QLabel(side.Panel);
    side.Note->setObjectName("lblPreviewNote" + n);
    side.Note->setTextFormat(Qt::PlainText);
    side.Note->setWordWrap(true);
    side.Note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    side.Note->setFrameShape(QFrame::StyledPanel);
    side.Note->setMargin(4);
    side.Note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    side.Note->setMinimumSize(1, 1);
    side.Info = new QTableWidget(side.Panel);
    side.Info->setObjectName("lbxPreviewInfo" + n);
    side.Info->setColumnCount(1);
    side.Info->horizontalHeader()->hide();
    side.Info->verticalHeader()->hide();
    // Each fact as high as its wrapped text needs, at every width.
    side.Info->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    side.Info->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    side.Info->setShowGrid(false);
    side.Info->setSelectionMode(QAbstractItemView::NoSelection);
    side.Info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    side.Info->setFocusPolicy(Qt::ClickFocus);
    side.Info->setWordWrap(true);
    side.Info->setTextElideMode(Qt::ElideNone);
    side.Info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side.Info->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The viewport is watched rather than the table, since its width is the one the text wraps in.
    side.Info->viewport()->installEventFilter(this);
    side.Info->setItemDelegate(new TWrappedFacts(side.Info));
    // Picture, text and note share one place: only one of the three is visible at a time, with
    // twice the stretch of the facts below.
    column->addWidget(side.Picture, 2);
    column->addWidget(side.Content, 2);
    column->addWidget(side.Note, 2);
    column->addWidget(side.Info, 1);
    side.Watcher = new QFutureWatcher<TPreviewResult>(this);
    // The watcher lives in the window's thread, so Finished runs there and may touch widgets.
    connect(side.Watcher, &QFutureWatcherBase::finished, this, [this, i] { Finished(i); });
    splPreview->addWidget(side.Panel);
  }
  auto* compare = new QWidget(splCompare);
  compare->setObjectName("pnlPreviewCompare");
  auto* compareColumn = new QVBoxLayout(compare);
  compareColumn->setContentsMargins(0, 0, 0, 0);
  lbxPreviewCompare = Make<QTableWidget>(compare, "lbxPreviewCompare");
  lbxPreviewCompare->setColumnCount(2);
  lbxPreviewCompare->horizontalHeader()->hide();
  lbxPreviewCompare->verticalHeader()->hide();
  lbxPreviewCompare->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  lbxPreviewCompare->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lbxPreviewCompare->setWordWrap(true);
  lbxPreviewCompare->setTextElideMode(Qt::ElideNone);
  lbxPreviewCompare->setSelectionMode(QAbstractItemView::NoSelection);
  lbxPreviewCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lbxPreviewCompare->setFocusPolicy(Qt::ClickFocus);
  lbxPreviewCompare->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbxPreviewCompare->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lbxPreviewCompare->viewport()->installEventFilter(this);
  lbxPreviewCompare->setItemDelegate(new TWrappedFacts(lbxPreviewCompare));
  compareColumn->addWidget(lbxPreviewCompare);
  lblPreviewDiffers = Make<QLabel>(compare, "lblPreviewDiffers");
  lblPreviewDiffers->setWordWrap(true);
  compareColumn->addWidget(lblPreviewDiffers);
  splCompare->addWidget(compare);
  splCompare->setStretchFactor(0, 1);
  splCompare->setStretchFactor(1, 1);
  PnlCompare_ = compare;
  compare->hide();
  Sides_[1].Panel->hide();
  ShowFiles({});
}

// A running job holds its own copies of the loader, the path and the box, so it can outlive the
// pane.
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
  // Asks for awaited results, not for running workers: after ShowFiles({}) a read may still be
  // going on while this is already false.
  return std::any_of(Sides_.begin(), Sides_.end(), [](const TSide& s) { return s.Loading; });
}

// More than two paths are treated like none. Visibility is settled before any request, because
// ShowNote rebuilds the comparison only while its panel is visible.
void TPreviewPane::ShowFiles(const std::vector<std::string>& paths) {
  const bool two = paths.size() == 2;
  // Only the step from one file to two sets sizes, so a border the user has moved stays put while
  // pairs follow one another. isVisibleTo answers even while the pane itself is hidden.
  if (two && !Sides_[1].Panel->isVisibleTo(this)) {
    // The two files get the same room, and their facts the larger part.
    const int width = std::max(2, splPreview->width());
    splPreview->setSizes({width / 2, width - width / 2});
    // The upper border is set once, 300 to 600 for a height of 900. While the height is 3 or less
    // it does not count as done, and the next step to two files tries again.
    if (!CompareSized_) {
      const int height = std::max(3, splCompare_->height());
      splCompare_->setSizes({height / 3, height - height / 3});
      CompareSized_ = height > 3;
    }
  }
  Sides_[1].Panel->setVisible(two);
  PnlCompare_->setVisible(two);
  for (TSide& side : Sides_) side.Info->setVisible(!two);
  if (paths.empty() || paths.size() > 2) {
    for (int i = 0; i < 2; ++i) {
      TSide& side = Sides_[size_t(i)];
      side.Path.clear();
      // A read still running is not stopped; with Loading false, Finished ignores what it brings.
      side.Loading = false;
      side.Shown = {};
      ShowNote(i, S_.GetText("PreviewNone"));
      emit Shown(i);
    }
    return;
  }
  // With one file, the second side keeps its path and result behind its hidden panel, so showing
  // the same pair again needs no new read.
  Request(0, paths[0]);
  if (two) {
    Request(1, paths[1]);
    // Request returns at once for a path its side already has, and then nothing else would fill
    // the table.
    ShowComparison();
  }
}

void TPreviewPane::Refresh() {
  for (int i = 0; i < 2; ++i) {
    TSide& side = Sides_[size_t(i)];
    if (side.Path.empty()) continue;
    // The copy is needed because Request ignores a path equal to side.Path, so that field has to
    // be emptied first.
    const std::string path = side.Path;
    side.Path.clear();
    Request(i, path);
  }
}

// The new state is set before ShowNote, whose comparison calls Facts and must not find the old
// file's result. While a read is running, only the path is noted: if B and then C are asked for
// during the read of A, B is never read and C starts when A finishes.
void TPreviewPane::Request(int i, const std::string& path) {
  TSide& side = Sides_[size_t(i)];
  if (path == side.Path) return;
  side.Path = path;
  side.Loading = true;
  side.Shown = {};
  ShowNote(i, S_.GetText("PreviewLoading"));
  if (!side.Running) Start(i);
}

// Call this only when the side has no read running, as its watcher can follow just one.
void TPreviewPane::Start(int i) {
  TSide& side = Sides_[size_t(i)];
  side.Running = true;
  // Path may change during the read; this copy tells Finished which file the result belongs to.
  side.RunningPath = side.Path;
  // The picture takes the place of the text box, which shows meanwhile.
  const QSize box = side.Picture->isVisible() ? side.Picture->size() : side.Content->size();
  // Everything the job needs is copied in, so it reaches neither the pane nor a Loader replaced
  // later.
  side.Watcher->setFuture(QtConcurrent::run([loader = Loader, path = side.Path, box] {
    return loader(path, box);
  }));
}

// A result for a file no longer asked for is dropped, and the file asked
// for meanwhile is read next.
void TPreviewPane::Finished(int i) {
  TSide& side = Sides_[size_t(i)];
  side.Running = false;
  // A hint has replaced the file since, so there is nothing to show and nothing to read next.
  if (!side.Loading) return;
  if (side.RunningPath != side.Path) {
    Start(i);
    return;
  }
  side.Shown = side.Watcher->result();
  // Must come before Display, because Facts returns nothing while the side is loading. The signal
  // goes out last, when listeners find the side filled.
  side.Loading = false;
  Display(i);
  emit Shown(i);
}

// Brings the side back to a bare note, with no picture, text or facts. Display starts from here
// too and then shows what it has, so nothing of the previous file remains.
void TPreviewPane::ShowNote(int i, const QString& note) {
  TSide& side = Sides_[size_t(i)];
  side.Picture->clear();
  side.Picture->hide();
  side.Content->hide();
  side.Content->clear();
  side.Note->setText(note);
  side.Note->show();
  side.Info->setRowCount(0);
  if (PnlCompare_->isVisible()) ShowComparison();
}

void TPreviewPane::Display(int i) {
  TSide& side = Sides_[size_t(i)];
  const TFilePreview& p = side.Shown.Preview;
  ShowNote(i, QString());
  if (!side.Shown.Picture.isNull()) {
    side.Note->hide();
    side.Picture->show();
    // The label may not have its final size yet; the resize that follows fits the picture again.
    FitPicture(i);
  } else {
    switch (p.Kind) {
      case TPreviewKind::Text: {
        QString text = QString::fromUtf8(p.Head.data(), qsizetype(p.Head.size()));
        // The head can end inside a character: if only the first of the two bytes of "é" was read,
        // it decodes to a replacement character, which is removed. In a file read whole, such a
        // character stays, as it stands for the file's own bytes.
        if (p.Cut)
          while (text.endsWith(QChar::ReplacementCharacter)) text.chop(1);
        side.Note->hide();
        side.Content->show();
        side.Content->setPlainText(text);
        break;
      }
      case TPreviewKind::Binary: side.Note->setText(S_.GetText("PreviewBinary")); break;
      case TPreviewKind::Empty: side.Note->setText(S_.GetText("PreviewEmpty")); break;
      case TPreviewKind::NotRegular: side.Note->setText(S_.GetText("PreviewNotRegular")); break;
      case TPreviewKind::Gone: side.Note->setText(S_.GetText("PreviewGone")); break;
      case TPreviewKind::Unreadable:
        side.Note->setText(
            FormatMessage1(S_.GetText("PreviewUnreadable"), QString::fromLocal8Bit(std::strerror(p.Error))));
        break;
    }
  }
  const auto facts = Facts(i);
  side.Info->setRowCount(int(facts.size()));
  for (size_t f = 0; f < facts.size(); ++f) {
    const auto& [key, value] = facts[f];
    auto* row = new QTableWidgetItem(S_.GetText(key) + ": " + (IsPathFact(key) ? Breakable(value) : value));
    // The key and the plain value are kept beside the text, which is translated and may hold
    // zero-width spaces.
    row->setData(kInfoKeyRole, QString::fromLatin1(key));
    row->setData(kInfoValueRole, value);
    row->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    side.Info->setItem(int(f), 0, row);
  }
  side.Info->resizeRowsToContents();
  if (PnlCompare_->isVisible()) ShowComparison();
}

// Empty while the side has no file or still waits for one. The keys are string literals, so the
// pointers stay valid after the call.
std::vector<std::pair<const char*, QString>> TPreviewPane::Facts(int i) const {
  const TSide& side = Sides_[size_t(i)];
  std::vector<std::pair<const char*, QString>> facts;
  if (side.Path.empty() || side.Loading) return facts;
  const size_t slash = side.Path.rfind('/');
  const std::string_view path = side.Path;
  // "/home/a/b.txt" gives the name "b.txt" and the folder "/home/a/", slash included. A path
  // without a slash is all name, with an empty folder.
  facts.emplace_back("PreviewName", ShownPath(slash == std::string::npos ? path : path.substr(slash + 1)));
  facts.emplace_back("PreviewFolder", ShownPath(slash == std::string::npos ? std::string_view()
                                                                             : path.substr(0, slash + 1)));
  const TFilePreview& p = side.Shown.Preview;
  // Without known facts, only the name and the folder are listed.
  if (!p.Facts.Known) return facts;
  // A picture that failed to decode is still called an image if its type is one Qt reads.
  const QString kind = !side.Shown.Picture.isNull() || Decodable(p.MimeType)
                           ? S_.GetText("PreviewKindImage")
                       : p.Kind == TPreviewKind::Text ? S_.GetText("PreviewKindText")
                                                      : S_.GetText("PreviewKindOther");
  facts.emplace_back("PreviewType", p.MimeType.isEmpty() ? kind : kind + " (" + p.MimeType + ")");
  facts.emplace_back("PreviewSize", IsolatedLeftToRight(FormatSizeShown(p.Facts.Size)));
  if (const QSize size = side.Shown.PictureSize; size.isValid())
    facts.emplace_back("PreviewDimensions", IsolatedLeftToRight(UnbrokenNumbers(QString::number(size.width())) +
                                                                QStringLiteral("\u00a0\u00d7\u00a0") +
                                                                UnbrokenNumbers(QString::number(size.height()))));
  facts.emplace_back("PreviewModified", IsolatedLeftToRight(FormatTime(p.Facts.Modified.Sec)));
  facts.emplace_back("PreviewChanged", IsolatedLeftToRight(FormatTime(p.Facts.Changed.Sec)));
  facts.emplace_back("PreviewAccessed", IsolatedLeftToRight(FormatTime(p.Facts.Accessed.Sec)));
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
  // mode of octal 100644 is shown as 644.
  facts.emplace_back("PreviewPermissions", QString::fromStdString(PermissionsText(p.Facts.Mode)) + " (" +
                                               QString::number(p.Facts.Mode & 07777, 8) + ")");
  facts.emplace_back("PreviewLinks", QString::number(p.Facts.Links));
  return facts;
}

// For each fact of either file, its name across both columns, then the
// two values; a fact one file lacks, or one whose values differ, is bold.
void TPreviewPane::ShowComparison() {
  // Builds the table anew from both sides' present state. A side still loading has no facts, so
  // the other side's values are all bold until it arrives.
  QTableWidget& table = *lbxPreviewCompare;
  const auto left = Facts(0), right = Facts(1);
  // Every fact of either file, in the order the facts come in.
  std::vector<const char*> order;
  for (const char* key : kFactOrder)
    for (const auto* facts : {&left, &right})
      if (std::any_of(facts->begin(), facts->end(),
                      [&](const auto& f) { return std::string_view(f.first) == key; })) {
        order.push_back(key);
        // One side having the fact is enough; going on would list it twice.
        break;
      }
  // known tells a missing fact from one with an empty value, which the returned text alone cannot.
  const auto valueOf = [](const std::vector<std::pair<const char*, QString>>& facts, const char* key,
                          bool& known) {
    for (const auto& [k, v] : facts)
      if (std::string_view(k) == key) {
        known = true;
        return v;
      }
    known = false;
    return QString();
  };
  // Spans outlast a change of contents, and old ones could join cells that now hold two values.
  table.clearSpans();
  table.setRowCount(int(order.size()) * 2);
  QFont bold = table.font();
  bold.setBold(true);
  for (size_t f = 0; f < order.size(); ++f) {
    const char* key = order[f];
    // Fact f has its title in row 2f and its values in row 2f + 1, so ten facts take twenty rows.
    const int row = int(f) * 2;
    auto* title = new QTableWidgetItem(S_.GetText(key));
    title->setData(kInfoKeyRole, QString::fromLatin1(key));
    title->setBackground(palette().alternateBase());
    table.setItem(row, 0, title);
    table.setItem(row, 1, new QTableWidgetItem());
    table.setSpan(row, 0, 1, 2);
    bool knownLeft = false, knownRight = false;
    const QString values[2] = {valueOf(left, key, knownLeft), valueOf(right, key, knownRight)};
    const bool differs = knownLeft != knownRight || values[0] != values[1];
    for (int c = 0; c < 2; ++c) {
      auto* cell = new QTableWidgetItem(IsPathFact(key) ? Breakable(values[c]) : values[c]);
      cell->setData(kInfoKeyRole, QString::fromLatin1(key));
      cell->setData(kInfoValueRole, values[c]);
      cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
      if (differs) cell->setFont(bold);
      table.setItem(row + 1, c, cell);
    }
  }
  table.resizeRowsToContents();
}

// Scales from the stored picture rather than the pixmap on show, so repeated resizing does not add
// up losses. It never enlarges: when the pane grows, the picture stops at its decoded size until
// the file is read again.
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

// Redraws each side from what it already holds, without reading files. The line explaining the
// bold text gets its wording only here, so this has to run once before two files are shown.
void TPreviewPane::ApplyLanguage() {
  lblPreviewDiffers->setText(S_.GetText("PreviewDiffers"));
  for (int i = 0; i < 2; ++i) {
    TSide& side = Sides_[size_t(i)];
    if (side.Path.empty()) ShowNote(i, S_.GetText("PreviewNone"));
    else if (side.Loading) ShowNote(i, S_.GetText("PreviewLoading"));
    else Display(i);
  }
  if (PnlCompare_->isVisible()) ShowComparison();
}

// Fits pictures and row heights after a resize. The rows wait for the next turn of the event loop,
// when the table has handled the resize and its column has the new width; with the table as
// context, the call lapses if the table is gone by then.
bool TPreviewPane::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize)
    for (int i = 0; i < 2; ++i) {
      TSide& side = Sides_[size_t(i)];
      if (watched == side.Picture && side.Picture->isVisible()) FitPicture(i);
    }
  // The facts' lines wrap anew at a new width, each as high as it needs.
  if (event->type() == QEvent::Resize)
    for (QTableWidget* facts : {Sides_[0].Info, Sides_[1].Info, lbxPreviewCompare})
      if (watched == facts->viewport())
        QTimer::singleShot(0, facts, [facts] { facts->resizeRowsToContents(); });
  // Resizes are only observed, so the widget still handles them itself.
  return QWidget::eventFilter(watched, event);
}
