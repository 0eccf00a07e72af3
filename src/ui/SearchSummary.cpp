/*
 * Turns the figures of a finished search into text: a summary label, a button with the number of
 * unreadable paths, and a dialog listing those paths with their reasons. ShowFigures stores the
 * figures and ApplyLanguage writes the texts from that stored copy, so they can be written again
 * after a change of language. The functions for reasons, lines and times stand outside the class,
 * and the search run uses UnreadableLines for its own message as well.
 */
#include "ui/SearchSummary.h"

#include "diverse/widgets/ShownPath.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "diverse/UnbrokenNumbers.h"
#include "diverse/widgets/Controls.h"
#include "diverse/widgets/SystemErrorText.h"
#include "diverse/widgets/WindowServices.h"

namespace {

// A figure kept in its order in a right-to-left line.
QString Size(int64_t value) { return IsolatedLeftToRight(FormatSizeShown(value)); }

// A number with a tenth: the Western digits every other figure of the window
// has, with the language's decimal sign where its own digits are those; a
// language with digits of its own (Arabic) has the point that goes with
// Western digits there.
QString Tenths(const QString& code, double value) {
  QString text = QString::number(value, 'f', 1);
  // QString::number writes a point whatever the language, so a German code turns 1.5 into 1,5.
  if (const QLocale locale(code); locale.zeroDigit() == QLatin1String("0"))
    text.replace('.', locale.decimalPoint());
  return text;
}

// A text of the language with its placeholders filled; "" when it does not
// fit them.
QString Filled(const TWindowServices& s, std::string_view key, const std::vector<QString>& args) {
  // A text that does not fit leaves its label or button empty instead of throwing out of the
  // summary.
  try {
    return FormatArgs(s.GetText(key), args);
  } catch (const EFormatError&) {
    return {};
  }
}

}  // namespace

QString UnreadableReasonText(const TWindowServices& s, const TUnreadableReason& reason) {
  const char* key = nullptr;
  switch (reason.Picture) {
    // No picture error means that the system refused the file or folder, and Errno holds the
    // reason.
    case TPictureError::None: return SystemErrorText(s, reason.Errno);
    case TPictureError::Empty: key = "PictureUnreadableEmpty"; break;
    case TPictureError::NotPicture: key = "PictureUnreadableNotPicture"; break;
    case TPictureError::Truncated: key = "PictureUnreadableTruncated"; break;
    case TPictureError::Broken: key = "PictureUnreadableBroken"; break;
    case TPictureError::TooLarge: key = "PictureUnreadableTooLarge"; break;
    case TPictureError::Unsupported: key = "PictureUnreadableUnsupported"; break;
  }
  // Reached with key still null only for a value the switch does not name; it is then told as a
  // broken picture.
  if (!key) key = "PictureUnreadableBroken";
  return s.GetText(key);
}

QString UnreadableLines(const TWindowServices& s, const std::vector<std::string>& paths,
                        const std::vector<TUnreadableReason>& reasons, size_t most) {
  // 0 stands for no limit. A most of 12 shows 12 of 15 paths, and all 5 of 5.
  const size_t shown = most == 0 ? paths.size() : std::min(most, paths.size());
  QStringList lines;
  // reasons may be shorter than paths: a path without an entry gets a default reason instead of a
  // read past the end.
  for (size_t i = 0; i < shown; ++i)
    lines << ShownPath(paths[i]) + ": " + UnreadableReasonText(s, i < reasons.size() ? reasons[i] : TUnreadableReason());
  return lines.join('\n');
}

QString TakenTimeText(const TWindowServices& s, int64_t milliseconds) {
  // Below ten seconds with a tenth.
  if (milliseconds < 10000)
    return Filled(s, "TimeSeconds", {Tenths(s.GetText("Locale"), double(milliseconds) / 1000)});
  // Each unit is rounded from the one before, so no text reads 60 seconds or 60 minutes from here
  // on: 59600 ms become 60 seconds and read 1 minute; 3569600 ms become 3570 seconds, then 60
  // minutes, and read 1 hour 0 minutes.
  const int64_t seconds = std::llround(double(milliseconds) / 1000);
  if (seconds < 60) return Filled(s, "TimeSeconds", {QString::number(seconds)});
  const int64_t minutes = std::llround(double(seconds) / 60);
  if (minutes < 60) return Filled(s, "TimeMinutes", {QString::number(minutes)});
  return Filled(s, "TimeHours", {QString::number(minutes / 60), QString::number(minutes % 60)});
}

TSearchSummary::TSearchSummary(TWindowServices& services, QWidget* parent) : QWidget(parent), S_(services) {
  setObjectName("pnlSearchSummary");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  lblSearchSummary = Make<QLabel>(this, "lblSearchSummary");
  lblSearchSummary->setWordWrap(true);
  lblSearchSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  btnSearchUnreadable = Button(this, "btnSearchUnreadable");
  row->addWidget(lblSearchSummary, 1);
  row->addWidget(btnSearchUnreadable, 0, Qt::AlignTop);
  connect(btnSearchUnreadable, &QPushButton::clicked, this, Guarded(S_, [this] { ShowUnreadable(); }));
  // Leaves the panel empty and hidden until the first ShowFigures.
  Clear();
}

void TSearchSummary::ShowFigures(TSearchFigures figures) {
  Figures_ = std::move(figures);
  // Set before ApplyLanguage, which returns at once while it is false.
  Shown_ = true;
  ApplyLanguage();
  setVisible(true);
}

void TSearchSummary::Clear() {
  // Dropping the figures also empties the list of paths, so ShowUnreadable has nothing to open.
  Figures_ = TSearchFigures();
  Shown_ = false;
  lblSearchSummary->clear();
  btnSearchUnreadable->setVisible(false);
  setVisible(false);
}

void TSearchSummary::ApplyLanguage() {
  // Without this a change of language would fill a cleared label with zeros.
  if (!Shown_) return;
  const TSearchFigures& f = Figures_;
  // The picture text takes five figures and leaves out the bytes read; the other takes six. The
  // order of the arguments has to match the placeholders of the language's texts.
  if (f.Pictures)
    lblSearchSummary->setText(Filled(S_, "SearchSummaryPictures",
                                     {Size(f.Files), Size(f.Folders), TakenTimeText(S_, f.Milliseconds),
                                      Size(f.Groups), Size(f.Wasted)}));
  else
    lblSearchSummary->setText(Filled(S_, "SearchSummary",
                                     {Size(f.Files), Size(f.Folders), Size(f.BytesRead),
                                      TakenTimeText(S_, f.Milliseconds), Size(f.Groups), Size(f.Wasted)}));
  // Written even for a count of 0, when the next line hides the button.
  btnSearchUnreadable->setText(Filled(S_, "SearchSummaryUnreadable", {Size(int64_t(f.Unreadable.size()))}));
  btnSearchUnreadable->setVisible(!f.Unreadable.empty());
}

void TSearchSummary::ShowUnreadable() {
  if (Figures_.Unreadable.empty()) return;
  // Lives on the stack and owns the widgets made below, which go with it when this function
  // returns.
  QDialog dialog(window());
  dialog.setObjectName("frmUnreadable");
  dialog.setWindowTitle(S_.GetText("UnreadableCaption"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = Make<QPlainTextEdit>(&dialog, "txtUnreadable");
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  list->setPlainText(UnreadableLines(S_, Figures_.Unreadable, Figures_.Reasons));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(&dialog);
  // The reject role makes a click emit rejected, which the connection below turns into closing the
  // dialog.
  QPushButton* close = buttons->addButton(S_.GetText("ButtonClose"), QDialogButtonBox::RejectRole);
  close->setObjectName("btnUnreadableClose");
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Room for a usual path and a reason, within the screen.
  const QFontMetrics metrics = list->fontMetrics();
  // 90 average characters by 20 lines, but no wider or higher than the window it belongs to.
  dialog.resize(std::min(metrics.averageCharWidth() * 90, window()->width()),
                std::min(metrics.height() * 20, window()->height()));
  // Blocks until the dialog is closed; the list keeps the text made before it opened.
  dialog.exec();
}
