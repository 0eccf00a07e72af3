// Every page and dialog of the window gives each text the room it needs, in
// every shipped language, at the default font and at a font half as large
// again; on a screen of device pixel ratio 2 as well; and the window opens
// centred, large enough for 25 result rows on a 1920 x 1080 screen.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <cmath>
#include <QDir>

#include "diverse/Diverse.h"
#include "language/Language.h"
#include "results/widgets/ResultTreeView.h"
#include "ui/About.h"
#include "ui/ProgressStrip.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

QString Caption(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  return {};
}

// How much wider than Qt's measure of a caption the caption is drawn: with
// its shortcut letter underlined, Qt shapes that letter apart from the rest,
// which in a script whose letters join makes the word wider.
int DrawnWider(const QWidget* w, const QString& caption) {
  if (!w->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, w)) return 0;
  QString text = caption;
  qsizetype letter = -1;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == '&') {
      text.remove(i, 1);
      if (letter < 0 && i < text.size() && text[i] != '&') letter = i;
    }
  if (letter < 0) return 0;
  QTextLayout layout(text, w->font());
  QTextOption option;
  option.setTextDirection(w->layoutDirection());
  layout.setTextOption(option);
  QTextLayout::FormatRange underline;
  underline.start = int(letter);
  underline.length = 1;
  underline.format.setFontUnderline(true);
  layout.setFormats({underline});
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  const int drawn = int(std::ceil(line.naturalTextWidth()));
  // A pixel is rounding (a kerning pair split in a Latin word).
  const int wider = drawn - w->fontMetrics().size(Qt::TextShowMnemonic, caption).width();
  return wider > 1 ? wider : 0;
}

// Why a tab's caption does not fit its tab, or "" when all do.
QString ClippedTabs(QTabBar* bar) {
  const int room = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
  QStringList why;
  for (int i = 0; i < bar->count(); ++i) {
    const int need = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width() +
                     DrawnWider(bar, bar->tabText(i)) + room;
    if (bar->tabRect(i).width() < need)
      why << "tab \"" + bar->tabText(i) + "\": " + QString::number(bar->tabRect(i).width()) + " for " +
                 QString::number(need);
  }
  return why.join(", ");
}

// Why a control's text does not fit, or "" when it does. A control needs
// the size Qt's own measure of its text gives (for a push button: its text
// with the style's margins and frame, whatever wider minimum the style or
// the program add), and must lie inside the window.
QString Clipped(QWidget* w, QWidget* window) {
  QSize need;
  QString text;
  if (auto* label = qobject_cast<QLabel*>(w)) {
    text = label->text();
    if (label->wordWrap()) {
      need = {0, label->heightForWidth(label->width())};
    } else {
      need = label->sizeHint();
    }
  } else if (auto* push = qobject_cast<QPushButton*>(w)) {
    text = push->text();
    const QStyle* style = push->style();
    const int margins = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
    need = {push->fontMetrics().size(Qt::TextShowMnemonic, text).width() + margins,
            push->QPushButton::sizeHint().height()};
  } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
    text = box->title();
    need = {box->minimumSizeHint().width(), 0};
  } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
    return ClippedTabs(bar);
  } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
    // Each column shown is as wide as its caption.
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
      const QString caption = header->model()->headerData(i, header->orientation()).toString();
      const int wide = header->fontMetrics().horizontalAdvance(caption);
      if (!caption.isEmpty() && header->sectionSize(i) < wide)
        return w->objectName() + " column \"" + caption + "\": " + QString::number(header->sectionSize(i)) +
               " for " + QString::number(wide);
    }
    return {};
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    if (!qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w)) return {};
    text = button->text();
    need = button->sizeHint();
  } else {
    return {};
  }
  if (text.isEmpty()) return {};
  // A label shows a shortcut letter only when it names a control.
  const auto* label = qobject_cast<QLabel*>(w);
  if (!qobject_cast<QGroupBox*>(w) && (!label || (label->buddy() && !label->wordWrap())))
    need.rwidth() += DrawnWider(w, text);
  const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
  QString why;
  if (w->width() < need.width() || w->height() < need.height())
    why = QStringLiteral("%1x%2 for %3x%4").arg(w->width()).arg(w->height()).arg(need.width())
              .arg(need.height());
  else if (!window->rect().contains(inWindow))
    why = QStringLiteral("reaches beyond the window (%1,%2 %3x%4 in %5x%6)")
              .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())
              .arg(window->width()).arg(window->height());
  if (why.isEmpty()) return {};
  return w->objectName() + " \"" + text + "\": " + why;
}

// The controls a user reads or presses; their frames never overlap a
// sibling's.
bool IsControl(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QGroupBox*>(w) ||
         qobject_cast<const QAbstractItemView*>(w);
}

QStringList OverlapsIn(QWidget* window) {
  QStringList all;
  QList<QWidget*> parents = window->findChildren<QWidget*>();
  parents << window;
  for (QWidget* parent : parents) {
    if (!parent->isVisibleTo(window)) continue;
    QList<QWidget*> controls;
    for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (c->isVisibleTo(window) && IsControl(c) && !c->isWindow() && c->width() > 0 && c->height() > 0)
        controls << c;
    for (int i = 0; i < controls.size(); ++i)
      for (int j = i + 1; j < controls.size(); ++j)
        if (controls[i]->geometry().intersects(controls[j]->geometry()))
          all << controls[i]->objectName() + " \"" + Caption(controls[i]) + "\" overlaps " +
                     controls[j]->objectName() + " \"" + Caption(controls[j]) + "\"";
  }
  return all;
}

QStringList ClippedIn(QWidget* window) {
  QStringList all;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    const QString why = Clipped(w, window);
    if (!why.isEmpty()) all << why;
  }
  return all + OverlapsIn(window);
}

struct TLook {
  double FontScale;
};

class WindowLayoutTest : public ResultWindowTest, public ::testing::WithParamInterface<TLook> {
 protected:
  void SetUp() override {
    ResultWindowTest::SetUp();
    Font = QApplication::font();
    QFont scaled = Font;
    scaled.setPointSizeF(Font.pointSizeF() * GetParam().FontScale);
    QApplication::setFont(scaled);
  }
  void TearDown() override {
    ResultWindowTest::TearDown();
    QApplication::setFont(Font);
  }

  // Opens the window with a result of two groups whose totals run into
  // the billions.
  TfrmMain& OpenWithResult() {
    MakeFile("a/1", "same");
    MakeFile("b/1", "same");
    TfrmMain& w = SearchRoot();
    TResultGroup* huge = w.Result().AddGroup(int64_t(10) << 30);
    w.Result().AddFile(huge, Root + "huge1", {});
    w.Result().AddFile(huge, Root + "huge2", {});
    w.ResultPage->ShowNewResult();  // as a search's result is shown
    w.ResultPage->ShowTotalSize();
    Settle();
    return w;
  }
  // Switches to the language of combo item index, as the user does.
  void Pick(TfrmMain& w, int index) {
    w.cmbLanguage->setCurrentIndex(index);
    emit w.cmbLanguage->activated(index);
    w.ResultPage->ShowTotalSize();
    Settle();
  }

  // Run by tests/ui/layout_under_xvfb.sh on a real X server, each page and
  // dialog is also saved as a picture to the folder QUILLMERE_LAYOUT_PHOTOS
  // names: "<locale>-<font>-<what>.png".
  void Photograph(QWidget* widget, const QString& what) {
    const QString folder = qEnvironmentVariable("QUILLMERE_LAYOUT_PHOTOS");
    if (folder.isEmpty()) return;
    const QString name =
        QString("%1-%2-%3.png").arg(Text("Locale"), GetParam().FontScale > 1 ? "larger" : "default", what);
    EXPECT_TRUE(widget->grab().save(folder + "/" + name)) << name.toStdString();
  }

  // Every page as it stands idle and with each text a run shows.
  void ExpectEveryPageFits(TfrmMain& w, bool smallest = false) {
    const QStringList stepTexts{Text("Step0"), Text("Step1"), Text("Step2"), Text("Step3"),
                                Text("Step4")};
    for (int page = 0; page < w.pgcMain->count(); ++page) {
      w.pgcMain->setCurrentIndex(page);
      Settle();
      EXPECT_EQ(ClippedIn(&w), QStringList()) << "page " << page;
      if (!smallest) Photograph(&w, w.pgcMain->currentWidget()->objectName());
    }
    w.pgcMain->setCurrentWidget(w.tbsOption);
    for (const QString& step : stepTexts) {
      w.lblStep->setText(step);
      w.btnPause->setText(Text("Return"));
      w.lblPercent->setText("100%");
      Settle();
      EXPECT_EQ(ClippedIn(&w), QStringList()) << step.toStdString();
    }
    ExpectFiguresFit(w, smallest);
    w.pgcMain->setCurrentWidget(w.tbsResult);
    w.lblResultStep->setText(Text("ResultStep1"));
    w.btnResultPause->setText(Text("Return"));
    Settle();
    EXPECT_EQ(ClippedIn(&w), QStringList()) << "command run";
  }

  // A search's figures with hours left fit by eliding the step's own text
  // and, in the smallest window, by leaving out what does not fit; the
  // window keeps its width.
  void ExpectFiguresFit(TfrmMain& w, bool smallest) {
    const int width = w.width();
    TWindowPump& pump = w.FindPump();
    static int64_t clockMs;
    SetPumpClockForTesting([] { return clockMs; });
    const int64_t gibibyte = int64_t(1) << 30;
    clockMs = 0;
    pump.FilesFound(1234567);
    pump.BeginStep(2);
    pump.Bytes(100 * gibibyte, 2048 * gibibyte);
    pump.Flush();
    clockMs = 600000;
    pump.Bytes(200 * gibibyte, 2048 * gibibyte);
    pump.Flush();
    SetPumpClockForTesting(nullptr);
    const QString shown = w.lblStep->text();
    Settle();
    const QString timeLeft = FormatArgs(Text("StepTimeLeft"), {FormatArgs(Text("TimeHours"), {"3", "5"})});
    const QString read = Text("StepBytesRead").left(Text("StepBytesRead").indexOf("%s"));
    EXPECT_TRUE(shown.contains(read)) << shown.toStdString();
    if (!smallest) {
      EXPECT_TRUE(shown.endsWith(timeLeft)) << shown.toStdString();
    }
    EXPECT_EQ(ClippedIn(&w), QStringList()) << shown.toStdString();
    EXPECT_EQ(w.width(), width) << shown.toStdString();
    pump.ClearFigures();
    w.lblStep->setText(Text("Step0"));
  }

  void ExpectDialogsFit(TfrmMain& w) {
    WithMarkingDialog([&](TMarkingDialog& d) {
      Settle();
      EXPECT_EQ(ClippedIn(&d), QStringList()) << "marking dialog";
      Photograph(&d, "marking");
    });
    bool seen = false;
    Soon([&] {
      auto* about = w.findChild<TfrmAbout*>("frmAbout");
      if (!about) return;
      seen = true;
      Settle();
      EXPECT_EQ(ClippedIn(about), QStringList()) << "About box";
      Photograph(about, "about");
      about->reject();
    });
    Click(w.btnAbout);
    EXPECT_TRUE(seen);
  }

  QFont Font;
};

// Every language file shipped, each switched to at run time.
TEST_P(WindowLayoutTest, EveryTextHasTheRoomItNeeds) {
  TfrmMain& w = OpenWithResult();
  ASSERT_GE(w.cmbLanguage->count(), 4);
  for (int item = 0; item < w.cmbLanguage->count(); ++item) {
    SCOPED_TRACE(w.cmbLanguage->itemText(item).toStdString());
    Pick(w, item);
    ExpectEveryPageFits(w);
    ExpectDialogsFit(w);
  }
}

// The window keeps fitting when the user makes it as small as it goes.
TEST_P(WindowLayoutTest, TheSmallestWindowStillFitsEveryText) {
  TfrmMain& w = OpenWithResult();
  for (int item = 0; item < w.cmbLanguage->count(); ++item) {
    SCOPED_TRACE(w.cmbLanguage->itemText(item).toStdString());
    Pick(w, item);
    w.resize(1, 1);
    Settle();
    EXPECT_GT(w.width(), 1);
    ExpectEveryPageFits(w, true);
  }

  // The result's folders keep room to be read; the other columns scroll.
  w.pgcMain->setCurrentWidget(w.tbsResult);
  Settle();
  QHeaderView* header = w.trvResult->header();
  const int least = TResultTreeView::kLeastFolderChars * w.trvResult->fontMetrics().averageCharWidth();
  EXPECT_GE(header->sectionSize(TResultTreeModel::FolderColumn), least);
  EXPECT_GT(w.trvResult->horizontalScrollBar()->maximum(), 0);
  // Made large again, the folder column takes all the room left.
  w.resize(2400, 1200);
  Settle();
  EXPECT_EQ(header->length(), w.trvResult->viewport()->width());
  EXPECT_GT(header->sectionSize(TResultTreeModel::FolderColumn), least);
}

// The characters of text that no font gives a glyph for (drawn as an empty
// box, so a measure of them says nothing about the real text).
QString WithoutGlyph(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  while (layout.createLine().isValid()) {
  }
  layout.endLayout();
  QString missing;
  for (const QGlyphRun& run : layout.glyphRuns())
    if (run.glyphIndexes().contains(0)) missing += run.rawFont().familyName() + " ";
  return missing;
}

// The fit test measures each language in fonts that have its letters:
// Chinese and Japanese need a CJK font (Debian's fonts-noto-cjk), Arabic
// one of fonts-noto-core.
TEST_F(ResultWindowTest, EveryTextOfEveryLanguageHasItsGlyphs) {
  const QFont font = QApplication::font();
  const QDir folder(QString::fromStdString(BuildLanguageFolder()));
  const QStringList files = folder.entryList({"*.qln"}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const TLang lang(folder.filePath(file).toStdString());
    QStringList missing;
    for (const TLangItem& item : lang.Items) {
      const QString text = QString::fromStdString(item.Value);
      const QString fonts = WithoutGlyph(text, font);
      if (!fonts.isEmpty()) missing << QString::fromStdString(item.Name) + " \"" + text + "\" (" + fonts.trimmed() + ")";
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " text(s) without glyphs, such as "
                                   << missing.mid(0, 3).join("; ").toStdString();
  }
}

// The larger font is what QT_FONT_DPI=144 gives.
INSTANTIATE_TEST_SUITE_P(Fonts, WindowLayoutTest, ::testing::Values(TLook{1.0}, TLook{1.5}),
                         [](const auto& info) { return std::string(info.param.FontScale > 1 ? "Larger" : "Default"); });

// ---- other screens ----

// The tests below run again in a child process whose offscreen screen is
// described by a file: 1920 x 1080 at a device pixel ratio of 1 or 2.
const char* const kScreenChild = "QUILLMERE_SCREEN_CHILD";

bool InScreenChild() { return qEnvironmentVariableIsSet(kScreenChild); }

// Runs the tests matching filter in a child on a screen of the given size
// and pixel ratio; returns its output when it failed.
QString RunOnScreen(const QString& filter, int width, int height, int ratio,
                    const QString& fontDpi = QString()) {
  QTemporaryDir dir;
  const QString config = dir.filePath("screen.json");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return "cannot write " + config;
  file.write(QStringLiteral(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": %1,
                             "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": %3}]})")
                 .arg(width).arg(height).arg(ratio).toUtf8());
  file.close();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
  env.insert(kScreenChild, "1");
  if (!fontDpi.isEmpty()) env.insert("QT_FONT_DPI", fontDpi);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + filter});
  if (!child.waitForFinished(-1)) return "the child did not finish";
  const QString output = QString::fromUtf8(child.readAll());
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return output;
  // gtest passes a filter that matches nothing.
  if (!output.contains("[  PASSED  ] ") || output.contains("[  PASSED  ] 0 tests"))
    return "no test ran:\n" + output;
  return {};
}

TEST(WindowOnOtherScreens, EveryTextFitsAtDevicePixelRatio2) {
  if (InScreenChild()) GTEST_SKIP() << "runs only in the parent";
  EXPECT_EQ(RunOnScreen("Fonts/WindowLayoutTest.*", 1920, 1080, 2), QString());
}

TEST(WindowOnOtherScreens, FirstStartShows25ResultRowsOnA1920x1080Screen) {
  if (InScreenChild()) GTEST_SKIP() << "runs only in the parent";
  EXPECT_EQ(RunOnScreen("WindowScreenChild.*", 1920, 1080, 1), QString());
}

TEST(WindowOnOtherScreens, AtALargeFontTheWindowStaysInsideTheScreen) {
  if (InScreenChild()) GTEST_SKIP() << "runs only in the parent";
  EXPECT_EQ(RunOnScreen("WindowLargeFontChild.*", 1920, 1080, 1, "144"), QString());
}

class WindowScreenChild : public ResultWindowTest {};
class WindowLargeFontChild : public ResultWindowTest {};

// At 144 dots per inch the window's layout asks for more than the screen
// (Qt scales everything by one and a half):
// it still opens inside the screen's free area, with room for its title
// bar and frame, and so does a size and place kept on a larger screen.
TEST_F(WindowLargeFontChild, OpensInsideTheScreenAndBringsBackAKeptPlaceInside) {
  if (!InScreenChild()) GTEST_SKIP() << "runs in a child with a 1920 x 1080 screen at 144 dpi";
  // Qt scales by the font's dots per inch: 1280 x 720 to the window.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(1280, 720));
  for (int g = 0; g < 30; ++g) {
    const std::string bytes(100 + g, char('a' + g % 26));
    MakeFile("g" + std::to_string(g) + "/1", bytes);
    MakeFile("g" + std::to_string(g) + "/2", bytes);
  }
  {
    TfrmMain& w = Open();
    Settle();
    SCOPED_TRACE("first start");
    EXPECT_TRUE(screen.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y()
                                                    << " " << w.frameGeometry().width() << "x"
                                                    << w.frameGeometry().height();
    EXPECT_LT(w.height(), screen.height());
    SearchRoot();
    Settle();
    EXPECT_TRUE(screen.contains(w.frameGeometry()));
    // Kept as on a screen twice as large, partly beyond this one.
    w.setMinimumSize(0, 0);
    w.setGeometry(QRect(-300, -200, 3840, 2160));
    Settle();
    CloseWindow();
  }
  TfrmMain& again = Open();
  Settle();
  SCOPED_TRACE("kept on a larger screen");
  EXPECT_TRUE(screen.contains(again.frameGeometry())) << again.frameGeometry().x() << ","
                                                      << again.frameGeometry().y() << " "
                                                      << again.frameGeometry().width() << "x"
                                                      << again.frameGeometry().height();
}

TEST_F(WindowScreenChild, OpensCentredWith25ResultRows) {
  if (!InScreenChild()) GTEST_SKIP() << "runs in a child with a 1920 x 1080 screen";
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(1920, 1080));
  for (int g = 0; g < 20; ++g) {
    const std::string bytes(100 + g, char('a' + g));
    MakeFile("g" + std::to_string(g) + "/1", bytes);
    MakeFile("g" + std::to_string(g) + "/2", bytes);
  }
  TfrmMain& w = Open();
  Settle();
  EXPECT_LE(std::abs(w.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(w.frameGeometry().center().y() - screen.center().y()), 1);
  EXPECT_TRUE(screen.contains(w.frameGeometry()));
  SearchRoot();
  Settle();
  const int row = w.trvResult->sizeHintForRow(0);
  ASSERT_GT(row, 0);
  EXPECT_GE(w.trvResult->viewport()->height(), 25 * row);
}

}  // namespace

namespace {

// Size, place, the border between result and commands, and the page shown
// come back at the next start.
TEST_F(ResultWindowTest, TheWindowRemembersItsSizePlaceSplitterAndPage) {
  MakeFile("a/1", "same");
  MakeFile("b/1", "same");
  TfrmMain& w = SearchRoot();
  Settle();
  // A size and place inside the screen (with its frame), where it can be.
  const QRect screen = w.screen()->availableGeometry().adjusted(2, 2, -2, -2);
  const QSize size = (w.minimumSizeHint() + QSize(50, 60)).boundedTo(screen.size()).expandedTo(w.minimumSizeHint());
  const QPoint at(screen.left() + std::clamp(screen.width() - size.width(), 0, 30),
                  screen.top() + std::clamp(screen.height() - size.height(), 0, 40));
  w.setGeometry(QRect(at, size));
  const int total = w.splResultCommands->sizes()[0] + w.splResultCommands->sizes()[1];
  w.splResultCommands->setSizes({total - 40, 40});
  Settle();
  const QRect geometry = w.geometry();
  const QList<int> sizes = w.splResultCommands->sizes();
  ASSERT_EQ(w.pgcMain->currentWidget(), w.tbsResult);
  CloseWindow();
  EXPECT_FALSE(ReadStringSetting("WindowGeometry", "").isEmpty());
  EXPECT_EQ(ReadStringSetting("CurrentPage", ""), "1");

  TfrmMain& again = Open();
  Settle();
  EXPECT_EQ(again.geometry(), geometry);
  EXPECT_EQ(again.splResultCommands->sizes(), sizes);
  EXPECT_EQ(again.pgcMain->currentWidget(), again.tbsResult);
}

// Values that cannot be read back leave the window at its first-start size.
TEST_F(ResultWindowTest, UnreadableWindowValuesGiveTheFirstStartLook) {
  RegWriteString("WindowGeometry", "not a geometry");
  RegWriteString("ResultSplitter", "%%%");
  RegWriteString("CurrentPage", "7");
  TfrmMain& w = Open();
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_EQ(w.pgcMain->currentWidget(), w.tbsOption);
  EXPECT_GE(w.width(), w.minimumSizeHint().width());
}

}  // namespace
