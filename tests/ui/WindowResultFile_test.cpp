// The result with its commands saved to a result file through the real
// window, and opened again, there or in a later session.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "results/ResultJson.h"
#include "settings/ProtectedFolders.h"
#include "settings/SettingsStore.h"
#include "ui/ResultWindowFixture.h"

namespace {

// Takes a result and its commands through a result file and back, by way of the window's own save
// and open buttons. SaveResult and OpenResult queue a file name and click, and Lines gives the
// commands as text, so that a test can compare the state before and after. Later sessions are
// played by closing the window and opening another over the same Root. The remaining tests check
// that a refused file leaves groups and commands alone, that commands are replaced only after a
// yes, and that newly protected folders are respected.
class WindowResultFileTest : public ResultWindowTest {
 protected:
  void SaveResult(const std::string& name) {
    Dialogs.Files.push_back(Q(name));
    Click(Window->btnResultSaveResult);
  }
  void OpenResult(const std::string& name) {
    Dialogs.Files.push_back(Q(name));
    Click(Window->btnResultOpenResult);
  }
  // Returns copies, so the lines can still be compared after the window they came from is closed.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Window->Commands().Count(); ++i) lines.push_back(Window->Commands().Line(i));
    return lines;
  }
};

TEST_F(WindowResultFileTest, SavedAndOpenedInALaterSessionByteForByte) {
  const std::string odd = "s/bad\xff name";
  MakeRaw(odd, std::string(3000, 'o'));
  MakeRaw("s/good", std::string(3000, 'o'));
  MakeFile("s/x/small", "twelve bytes");
  MakeFile("s/y/small", "twelve bytes");
  Folder("dest");
  TfrmMain& w = SearchRoot(Root + "s/");
  ClickFile(Root + odd);
  Click(w.btnResultDelete);
  // The target folder is queued before the click on Copy, which asks for it.
  Dialogs.Folders.push_back(Root + "dest/");
  ClickFile(Root + "s/y/small");
  Click(w.btnResultCopy);
  // Taken before CloseWindow, to be held against what the next session reads from the file.
  const std::vector<std::string> lines = Lines();
  const auto groups = Groups();

  SaveResult(Root + "result");  // the extension is added
  EXPECT_EQ(Dialogs.Filters, QStringList{"*.json;;*.csv;;*.html"}) << "the result file first, then the exports";
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  const std::string saved = ReadAll(Root + "result.json");
  const TSavedResult parsed = ParseResultJson(saved);
  EXPECT_EQ(parsed.Folders, std::vector<std::string>{Root + "s/"});
  EXPECT_EQ(parsed.Program, std::string("Quillmere ") + QUILLMERE_VERSION);

  CloseWindow();
  TfrmMain& again = Open();
  OpenResult(Root + "result.json");
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  EXPECT_EQ(Groups(), groups);
  EXPECT_EQ(Lines(), lines);
  EXPECT_TRUE(again.Result().FindResultNode(Root + odd)->Marked);
  // Saved again, the file is the same to the byte.
  SaveResult(Root + "again.json");
  // Besides the groups and commands compared above, this catches whatever else the file holds that
  // would be lost or reordered on opening.
  EXPECT_EQ(ReadAll(Root + "again.json"), saved);

  // The opened commands run as the search's own would.
  Click(again.btnResultRun);
  EXPECT_FALSE(Exists(Root + odd));
  EXPECT_EQ(ReadAll(Root + "dest/small"), "twelve bytes");
}

TEST_F(WindowResultFileTest, ABadFileChangesNothing) {
  MakeFile("s/1", "dup");
  MakeFile("s/2", "dup");
  TfrmMain& w = SearchRoot(Root + "s/");
  ClickFile(Root + "s/2");
  Click(w.btnResultDelete);
  const auto groups = Groups();
  const std::vector<std::string> lines = Lines();

  // Format and version are right but the text ends inside the groups, so it counts as broken. The
  // next has a higher version, and the third is valid JSON of another kind.
  WriteFile(Root + "broken.json", "{\"format\": \"quillmere-result\", \"version\": 1, \"groups\": [");
  WriteFile(Root + "newer.json", "{\"format\": \"quillmere-result\", \"version\": 2}");
  WriteFile(Root + "other.json", "{\"name\": \"something else\"}");
  const struct {
    std::string File;
    const char* Key;
  } cases[] = {
      {Root + "broken.json", "mesResultBroken"},
      {Root + "newer.json", "mesResultNewer"},
      {Root + "other.json", "mesResultBroken"},
      {Root + "missing.json", "mesResultNotRead"},
      {Root + "s/", "mesResultNotRead"},  // a folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    // Cleared for each case, so that exactly one message is counted per file.
    Dialogs.Shown.clear();
    OpenResult(c.File);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    EXPECT_TRUE(Dialogs.Shown[0].Text.startsWith(
        FormatMessage1(Text(c.Key), DisplayPath(c.File))))
        << Dialogs.Shown[0].Text.toStdString();
    EXPECT_EQ(Groups(), groups);
    EXPECT_EQ(Lines(), lines);
  }
}

// A named pipe, a device or a folder chosen as a result file: a message at
// once, nothing changed. Should an open block on the pipe, a writer comes
// after a while and the test fails rather than hangs.
TEST_F(WindowResultFileTest, APipeADeviceOrAFolderIsRefusedWithoutWaiting) {
  MakeFile("s/1", "dup");
  MakeFile("s/2", "dup");
  const std::string fifo = Root + "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SearchRoot(Root + "s/");
  const auto groups = Groups();

  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  // No ASSERT may stand between here and the join: it would return from the test with the thread
  // still joinable, and its destructor would end the whole program.
  std::thread unblock([&] {
    std::unique_lock hold(lock);
    // The predicate is checked before waiting too, so a test that finishes before this thread gets
    // here is not missed.
    if (done.wait_for(hold, std::chrono::seconds(20), [&] { return finished; })) return;
    ADD_FAILURE() << "the open waited for a writer";
    // With O_NONBLOCK this open fails at once if nobody is reading, so the thread cannot hang
    // itself. If the window is blocked on the pipe, the open releases it and the close gives it
    // end of file.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  for (const std::string& file : {fifo, std::string("/dev/null"), Root + "s/"}) {
    SCOPED_TRACE(file);
    Dialogs.Shown.clear();
    OpenResult(file);
    EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesResultNotRead"), DisplayPath(file)) + "\n\n" +
                                           Text("mesNotRegularFile")});
    EXPECT_EQ(Groups(), groups);
  }
  {
    // Set under the lock, so the change cannot fall between the thread's check of finished and its
    // going to sleep.
    std::lock_guard hold(lock);
    finished = true;
  }
  done.notify_all();
  unblock.join();
}

TEST_F(WindowResultFileTest, OpeningOverCommandsAsksFirst) {
  MakeFile("s/1", "dup");
  MakeFile("s/2", "dup");
  TfrmMain& w = SearchRoot(Root + "s/");
  // Saved before the deletion is marked, so this file holds no commands and opening it must empty
  // the list.
  SaveResult(Root + "plain.json");
  ClickFile(Root + "s/2");
  Click(w.btnResultDelete);

  Dialogs.Answers = {false};
  OpenResult(Root + "plain.json");
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesResultReplacesCommands")});
  // After a no, the command is still there; after the yes below, the list is empty and both files
  // are back from the file.
  EXPECT_EQ(Lines().size(), 1u);

  Dialogs.Answers = {true};
  OpenResult(Root + "plain.json");
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(w.Result().FileCount(), 2);
}

TEST_F(WindowResultFileTest, SavingWithoutAResultOnlySaysSo) {
  TfrmMain& w = Open();
  Dialogs.Files = {Q(Root + "r.json")};
  Click(w.btnResultSaveResult);
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesNotResult")});
  EXPECT_FALSE(Exists(Root + "r.json"));
}

// Commands the file has for files that now lie in a protected folder are
// left out, and the window says how many and which; a copy, which changes
// no file, stays.
TEST_F(WindowResultFileTest, CommandsOnFilesNowProtectedAreLeftOutAndTold) {
  const std::string content(500, 'p');
  const std::string p1 = MakeFile("s/p/1", content), p2 = MakeFile("s/p/2", content);
  const std::string p3 = MakeFile("s/p/3", content), q = MakeFile("s/q/4", content);
  const std::string dest = Folder("dest"), dest2 = Folder("dest2");
  TfrmMain& w = SearchRoot(Root + "s/");
  ClickFile(p1);
  Click(w.btnResultDelete);
  Dialogs.Folders.push_back(dest);
  ClickFile(p2);
  Click(w.btnResultCopy);
  Dialogs.Folders.push_back(dest2);
  ClickFile(p3);
  Click(w.btnResultMove);
  Dialogs.Folders.push_back(dest2);
  ClickFile(q);
  Click(w.btnResultMove);
  ASSERT_EQ(Lines().size(), 4u);
  SaveResult(Root + "result.json");
  CloseWindow();

  // Written between the sessions, so the commands were allowed when made and the folder is
  // protected by the time the file is opened.
  RegWriteString("ProtectedFolders", QString::fromStdString(EncodeFolderList({Root + "s/p/"})));
  Open();
  Dialogs.Shown.clear();
  OpenResult(Root + "result.json");
  // Two of the four are dropped: deleting p1 and moving p3 would both take a file out of s/p/.
  // Copying p2 leaves its source in place, and q lies outside the folder.
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesResultProtectedCommands", 2), "2") + "\n\n" +
                                         DisplayPathLines({p1, p3})});
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Copy: " + p2 + "->" + dest, "Move: " + q + "->" + dest2}));
  // Dropping the command must also leave its file unmarked, or the tree would show a deletion that
  // no command carries out.
  EXPECT_FALSE(Window->Result().FindResultNode(p1)->Marked);
}

}  // namespace
