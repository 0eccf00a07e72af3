// What the window shows while a search reads: the step text followed by
// the files found, the bytes read of the bytes to read and, once
// meaningful, the time left; the bar moving by bytes within a large file.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>

#include "diverse/Diverse.h"
#include "diverse/FormatSize.h"
#include "search/SearchProgress.h"
#include "support/MainWindowFixture.h"
#include "ui/WindowPump.h"

namespace {

// The clock of the time estimate, moved by the test alone.
int64_t gClockMs = 0;
int64_t TestClock() { return gClockMs; }

// What the strip showed at one moment of the run.
struct TSeen {
  int64_t Ms;
  int Value, Maximum;
  QString Percent, Step;
};

class WindowSearchFiguresTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    gClockMs = 0;
    SetPumpClockForTesting(&TestClock);
  }
  void TearDown() override {
    SetPumpClockForTesting(nullptr);
    MainWindowTest::TearDown();
  }

  void Sparse(const std::string& relative, int64_t size) {
    const int fd = ::open((Root + relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }

  // Searches Root with Find, noting the strip each time the window handles
  // events during the run; each look moves the clock on by stepMs.
  std::vector<TSeen> SearchWatching(int64_t stepMs) {
    TfrmMain& w = *Window;
    if (w.lbxPathFind->count() == 0) AddFolder(Root);
    w.edtMinSize->setValue(0);
    std::vector<TSeen> seen;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (w.btnFind->isEnabled()) return;
      seen.push_back({gClockMs, w.pbrFind->value(), w.pbrFind->maximum(), w.lblPercent->text(),
                      w.lblStep->text()});
      gClockMs += stepMs;
    });
    look.start();
    QTest::mouseClick(w.btnFind, Qt::LeftButton);
    look.stop();
    return seen;
  }

  // The part of key's text before its first placeholder.
  QString Lead(const char* key) const { return Text(key).left(Text(key).indexOf("%s")); }
};

// Two identical large files: in step 2 the bar takes many values within
// them, by bytes, the percentage following it; the step text keeps the
// step's own text and tells the files found and the bytes.
TEST_F(WindowSearchFiguresTest, TheBarMovesByBytesWithinLargeFiles) {
  const int64_t size = 256 * 1048576;
  Open();
  Sparse("one", size);
  Sparse("two", size);
  const std::vector<TSeen> seen = SearchWatching(0);
  EXPECT_EQ(Window->Result().GroupCount(), 1);

  const QString found = FormatArgs(Text("StepFilesFound"), {"2"});
  const QString toRead = QString::fromStdString(FormatSize(2 * size));
  std::set<int> values;
  int reading = 0;
  for (const TSeen& s : seen) {
    if (!s.Step.startsWith(Text("Step2"))) continue;
    EXPECT_TRUE(s.Step.contains(found)) << s.Step.toStdString();
    if (!s.Step.contains(Lead("StepBytesRead"))) continue;
    ++reading;
    EXPECT_TRUE(s.Step.contains(toRead)) << s.Step.toStdString();
    EXPECT_EQ(s.Maximum, TWindowPump::kByteBarMaximum);
    EXPECT_EQ(s.Percent, QString::number(int64_t(s.Value) * 100 / s.Maximum) + '%');
    values.insert(s.Value);
  }
  // One pump for each 10 MiB of each file: some fifty, each a new value.
  EXPECT_GE(values.size(), 20u) << reading;
  EXPECT_EQ(*values.rbegin(), TWindowPump::kByteBarMaximum);
  // The clock stood still: no time was ever estimated.
  for (const TSeen& s : seen) EXPECT_FALSE(s.Step.contains(Lead("StepTimeLeft"))) << s.Step.toStdString();
  // The files found show from the walk on.
  bool walkTold = false;
  for (const TSeen& s : seen) walkTold |= s.Step.startsWith(Text("Step1")) && s.Step.contains(found);
  EXPECT_TRUE(walkTold);
}

// Widgets painted while a search runs, by object name.
struct TPaintCounter : QObject {
  std::map<QString, int> Paints;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints[o->objectName()];
    return false;
  }
};

// A new step text or percentage repaints the strip, not the window: many
// times a second during a search, a repaint of the whole page (which a
// label's new size hint brought about, through the layouts up to the tab
// widget) cost the search a sixth of its time.
TEST_F(WindowSearchFiguresTest, NewFiguresRepaintTheStripAlone) {
  const int64_t size = 256 * 1048576;
  Open();
  Sparse("one", size);
  Sparse("two", size);
  TPaintCounter counter;
  qApp->installEventFilter(&counter);
  const std::vector<TSeen> seen = SearchWatching(0);
  qApp->removeEventFilter(&counter);
  ASSERT_EQ(Window->Result().GroupCount(), 1);
  std::set<QString> texts;
  for (const TSeen& s : seen) texts.insert(s.Step + " " + s.Percent);
  ASSERT_GE(texts.size(), 20u);
  EXPECT_GE(counter.Paints["lblStep"] + counter.Paints["lblPercent"], 20);
  // The folder tree beside, disabled and enabled again around the run.
  EXPECT_LE(counter.Paints["trvDir"], 4);
  EXPECT_LE(counter.Paints["edtPathFind"], 4);
}

// The time left shows only once the step has read for two seconds, and
// then keeps showing until all is read; every run starts without figures.
TEST_F(WindowSearchFiguresTest, TheTimeLeftShowsOnceMeaningful) {
  const int64_t size = 256 * 1048576;
  Open();
  Sparse("one", size);
  Sparse("two", size);
  const std::vector<TSeen> seen = SearchWatching(100);
  const QString size2 = QString::fromStdString(FormatSize(2 * size));
  const QString allRead = FormatArgs(Text("StepBytesRead"), {size2, size2});
  int64_t firstRead = -1;
  int shown = 0;
  for (const TSeen& s : seen) {
    if (!s.Step.startsWith(Text("Step2")) || !s.Step.contains(Lead("StepBytesRead"))) continue;
    if (firstRead < 0) firstRead = s.Ms;
    if (!s.Step.contains(Lead("StepTimeLeft"))) {
      // Gone again only when nothing is left to read.
      if (shown > 0) EXPECT_TRUE(s.Step.contains(allRead)) << s.Step.toStdString();
      continue;
    }
    ++shown;
    EXPECT_GE(s.Ms - firstRead, TTimeLeft::kMinElapsedMs) << s.Step.toStdString();
  }
  EXPECT_GT(shown, 0);
  EXPECT_EQ(Window->lblStep->text(), Text("Step0"));

  // The next run tells its own figures from the start.
  Dialogs.Shown.clear();
  const std::vector<TSeen> again = SearchWatching(0);
  ASSERT_FALSE(again.empty());
  EXPECT_TRUE(again.front().Step.contains(FormatArgs(Text("StepFilesFound"), {"1"})))
      << again.front().Step.toStdString();
  for (const TSeen& s : again) EXPECT_FALSE(s.Step.contains(Lead("StepTimeLeft"))) << s.Step.toStdString();
}

}  // namespace
