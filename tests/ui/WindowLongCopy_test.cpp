// A copy of a large file to another file system through the real window:
// the run stays responsive in the middle of the file (Stop, Pause), and
// the bar and the step text follow its bytes.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QProgressBar>
#include <memory>
#include <sys/mount.h>

#include "diverse/FormatSize.h"
#include "ui/ResultWindowFixture.h"

namespace {

constexpr int64_t kMiB = 1 << 20;

class WindowLongCopyTest : public ResultWindowTest {
 protected:
  void SetUp() override {
    ResultWindowTest::SetUp();
    Other = Root + "other";
    ASSERT_EQ(::mkdir(Other.c_str(), 0755), 0);
    if (::mount("tmpfs", Other.c_str(), "tmpfs", 0, "size=64m") != 0)
      GTEST_SKIP() << "a second file system is needed: mounting a tmpfs takes root";
    Mounted = true;
  }
  void TearDown() override {
    if (Mounted) ::umount2(Other.c_str(), MNT_DETACH);
    ResultWindowTest::TearDown();
  }

  // Two equal files of size bytes under s/ (the second in folder), found
  // by a search, and a command to copy the second to the other file system.
  void CopyCommandFor(int64_t size, const std::string& folder = "b") {
    Content.resize(size_t(size));
    uint32_t x = 7;
    for (char& c : Content) c = char((x = x * 1664525u + 1013904223u) >> 24);
    MakeFile("s/a/big", Content);
    Source = MakeFile("s/" + folder + "/big", Content);
    SearchRoot(Root + "s/");
    Dialogs.Folders.push_back(Other);
    ClickFile(Source);
    Click(Window->btnResultCopy);
    ASSERT_EQ(Lines(), std::vector<std::string>{"Copy: " + Source + "->" + Other});
  }
  void Run() { Click(Window->btnResultRun); }

  // The size of the copy under way in the other file system, -1 when there
  // is none.
  int64_t PartialCopySize() const {
    const std::vector<std::string> names = Entries(Other);
    if (names.size() != 1 || names[0].rfind(".quillmere-", 0) != 0) return -1;
    struct stat st {};
    return ::stat((Other + "/" + names[0]).c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
  }

  // Calls look each time the window handles events during the run, and
  // once more after it.
  void WatchRun(std::function<void()> look) {
    auto running = std::make_shared<bool>(true);
    auto again = std::make_shared<std::function<void()>>();
    *again = [running, again, look] {
      if (!*running) return;
      look();
      Soon(*again);
    };
    Soon(*again);
    Run();
    // The last call waiting lets go of what it watches.
    *running = false;
    QCoreApplication::processEvents();
    *again = nullptr;
  }

  std::string Other, Source, Content;
  bool Mounted = false;
};

TEST_F(WindowLongCopyTest, StopInTheMiddleOfALargeCopyTakesTheCopyBack) {
  CopyCommandFor(24 * kMiB);
  TfrmMain& w = *Window;
  int64_t midway = -1;
  Dialogs.Answers = {true};  // Stop: yes
  Soon([&] {
    midway = PartialCopySize();
    Click(w.btnResultStop);
  });
  Run();
  EXPECT_GT(midway, 0) << "no copy under way when the window handled Stop";
  EXPECT_LT(midway, 24 * kMiB);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesCancelRunCommands")});
  // The copy is gone, the source as it was, the command as it was.
  EXPECT_TRUE(Entries(Other).empty());
  EXPECT_TRUE(ReadAll(Source) == Content);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Copy: " + Source + "->" + Other});
  EXPECT_TRUE(Bold(Source));
  EXPECT_TRUE(w.btnResultRun->isEnabled());
  EXPECT_EQ(w.lblResultStep->text(), Text("ResultStep0"));
  EXPECT_EQ(w.pbrResult->value(), 0);

  // The next run makes the copy.
  Run();
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(ReadAll(Other + "/big") == Content);
}

// The bar moves by the bytes of the one file, and the step text names the
// file, shortened in the middle to fit, with the bytes copied so far.
TEST_F(WindowLongCopyTest, TheBarAndTheStepTextFollowTheBytesOfALargeFile) {
  const std::string longName(120, 'n');
  CopyCommandFor(16 * kMiB, longName + "/" + longName);
  TfrmMain& w = *Window;
  const int width = w.width();
  struct TSeen {
    int Bar = 0;
    QString Step, Percent;
    bool Fits = false;
  };
  std::vector<TSeen> seen;
  bool widthKept = true;
  WatchRun([&] {
    const QLabel& step = *w.lblResultStep;
    seen.push_back({w.pbrResult->value(), step.text(), w.lblResultPercent->text(),
                    step.fontMetrics().horizontalAdvance(step.text()) <= step.contentsRect().width()});
    widthKept = widthKept && w.width() == width;
  });
  EXPECT_TRUE(ReadAll(Other + "/big") == Content);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(widthKept);

  // The step text: the format around the shortened path, with the bytes.
  // Slices may come short, so the bytes shown are read back from the text.
  const QStringList pieces = FormatArgs(Text("RunStepBytes"), {"\x01", "\x02", "\x03"}).split(QRegularExpression("[\x01\x02\x03]"));
  ASSERT_EQ(pieces.size(), 4);
  const QString totalTail = pieces[2] + QString::fromStdString(FormatSize(16 * kMiB)) + pieces[3];
  const QString path = Q(Source);
  std::vector<int64_t> done;
  int lastBar = -1;
  for (const TSeen& s : seen) {
    SCOPED_TRACE(s.Step.toStdString());
    EXPECT_TRUE(s.Fits);
    if (!s.Step.startsWith(pieces[0]) || !s.Step.endsWith(totalTail)) continue;
    const QString front = s.Step.left(s.Step.size() - totalTail.size());
    const qsizetype cut = front.lastIndexOf(pieces[1]);
    ASSERT_GE(cut, pieces[0].size());
    QString figure = front.mid(cut + pieces[1].size());
    figure.remove(QRegularExpression("[^0-9]"));
    const int64_t bytes = figure.toLongLong();
    if (bytes <= 0 || bytes >= 16 * kMiB) continue;
    EXPECT_EQ(QString::fromStdString(FormatSize(bytes)), front.mid(cut + pieces[1].size()));
    done.push_back(bytes);
    const QString shown = front.mid(pieces[0].size(), cut - pieces[0].size());
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "the long path is not shortened";
    EXPECT_TRUE(path.startsWith(shown.left(shown.indexOf(QChar(0x2026)))));
    EXPECT_TRUE(path.endsWith(shown.mid(shown.indexOf(QChar(0x2026)) + 1)));
    EXPECT_TRUE(shown.endsWith("big"));
    // A bar of one command: its bytes take it from empty towards full.
    EXPECT_EQ(s.Bar, int(bytes * w.pbrResult->maximum() / (16 * kMiB)));
    EXPECT_GE(s.Bar, lastBar);
    EXPECT_EQ(s.Percent, QString::number(bytes * 100 / (16 * kMiB)) + '%');
    lastBar = s.Bar;
  }
  EXPECT_GE(done.size(), 5u) << "the step text did not follow the bytes";
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(w.lblResultStep->text(), Text("ResultStep0"));
}

TEST_F(WindowLongCopyTest, PauseInTheMiddleOfALargeCopyHoldsItUntilResumed) {
  CopyCommandFor(24 * kMiB);
  TfrmMain& w = *Window;
  int64_t atPause = -1, whilePaused = -2;
  QString caption;
  Soon([&] {
    Click(w.btnResultPause);
    atPause = PartialCopySize();
    Soon([&] {
      whilePaused = PartialCopySize();
      caption = w.btnResultPause->text();
      Click(w.btnResultPause);
    });
  });
  Run();
  EXPECT_GT(atPause, 0);
  EXPECT_LT(atPause, 24 * kMiB);
  EXPECT_EQ(whilePaused, atPause) << "the copy went on while paused";
  EXPECT_EQ(caption, Text("Return"));
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(ReadAll(Other + "/big") == Content);
  EXPECT_TRUE(ReadAll(Source) == Content);
  EXPECT_EQ(Entries(Other), std::vector<std::string>{"big"});
  EXPECT_EQ(w.btnResultPause->text(), Text("Pause"));
}

}  // namespace
