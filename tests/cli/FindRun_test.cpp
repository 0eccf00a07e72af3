// quillmere-find's run with a stand-in search: the three report forms with
// odd names, folders the search could not read, stops and write failures.
#include "cli/FindRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/Diverse.h"
#include "results/ResultJson.h"
#include "search/Grouping.h"
#include "../search/SearchTestSupport.h"
#include "support/IdentityFields.h"
#include "support/MemoryStream.h"

namespace {

// Runs RunFind against a scripted search and compares exit status, stdout and stderr with exact
// texts. A test fills a TFakeSearch, often from OddNames, and RunWith passes its function to
// RunFind with streams held in memory; the function records the folders it receives, plays back
// the scripted failures and then leaves its list or throws a stop. Text and NUL reports are
// compared byte by byte, JSON is parsed again first. Where RunFind looks at the folders itself,
// real ones are needed, so some tests build a TTree.
TFileItem Item(const std::string& folder, const std::string& name, int64_t size, uint32_t group, ino_t inode) {
  TFileItem item;
  item.Path = std::make_shared<const std::string>(folder);
  item.Name = name;
  item.Size = size;
  item.Group = group;
  item.Identity.Device = 2049;
  item.Identity.Inode = inode;
  item.Identity.Size = size;
  item.Identity.MTime = {1700000000, 123456789};
  item.Identity.CTime = {-1, 999999999};
  return item;
}

// What the stand-in search does: the folders it was given, the list it
// leaves, the folders it reports unreadable on the way.
struct TFakeSearch {
  // Written by the function during the run: the folders as RunFind passes them on, after it has
  // dropped or rewritten some. Tests read it afterwards.
  std::vector<std::string> Folders;
  TScanFilter Filter;
  TFileList Result;
  std::vector<std::pair<std::string, int>> Unreadable;
  std::vector<std::pair<std::string, int>> UnreadableFiles;  // told after the folders
  // Ends the search with EMyStop after the failures and Work have been played, so Result is never
  // handed over.
  bool Stop = false;
  std::function<void(TSearchProgress&)> Work;  // after the folders, if set

  // The returned function keeps a pointer to this object, so the object must stay alive and in
  // place until RunFind returns. It may be called more than once: Result is copied out, not moved,
  // and a second run finds the same list.
  TSearchFunction Function() {
    return [this](const std::vector<std::string>& folders, int64_t, TFileList& list, TSearchProgress& progress,
                  const TScanFilter& filter) {
      Folders = folders;
      Filter = filter;
      // Step 1 is begun here, so a Work function starts inside it and begins only the later steps
      // itself.
      progress.BeginStep(1);
      for (const auto& [folder, error] : Unreadable) {
        progress.FolderUnreadable(folder, error);
        progress.Pump();
      }
      for (const auto& [file, error] : UnreadableFiles) progress.FileUnreadable(file, error);
      if (Work) Work(progress);
      if (Stop) throw EMyStop();
      list = Result;
    };
  }
};

struct TRunResult {
  int Status;
  std::string Out, Err;
};

// Calls the search through the caller's object, so search.Folders can be read after the run.
// showProgress goes straight into the streams; the choice made by ShowsProgress plays no part
// here.
TRunResult RunWith(TFakeSearch& search, const TFindOptions& options, bool showProgress = false) {
  TMemoryStream out, err;
  TFindStreams streams;
  streams.Out = out.File();
  streams.Err = err.File();
  streams.ShowProgress = showProgress;
  const int status = RunFind(options, search.Function(), streams);
  return {status, out.Text(), err.Text()};
}

TRunResult RunWith(TFakeSearch& search, std::vector<std::string> folders, TOutputFormat format) {
  TFindOptions options;
  options.Folders = std::move(folders);
  options.Format = format;
  return RunWith(search, options);
}

// Two groups, the smaller one first as the search leaves them.
TFakeSearch OddNames() {
  // Each name tries one thing: a line break followed by what looks like a report line, a tab, a
  // byte that is not valid UTF-8 in the folder, a right-to-left override, plain Cyrillic that
  // should stay readable, and a name that already looks like an escape. The literal before
  // "cod.exe" is split because c is a hex digit and would be read as part of \xae.
  TFakeSearch search;
  search.Result = {Item("/d/", "x\n  /etc/passwd", 3, 1, 10), Item("/d/", "tab\there", 3, 1, 11),
                   Item("/d/b\xff/", "back\\slash", 3, 1, 12), Item("/d/", "\xe2\x80\xae" "cod.exe", 3, 1, 13),
                   Item("/d/", "Привет", 5, 2, 20), Item("/d/", "\\x41", 5, 2, 21)};
  return search;
}

// The report goes to a full disk: an error, said once, and exit status 1.
void ExpectReportNotWritten(TFindOptions options) {
  // Opening /dev/full succeeds and writing to it fails with ENOSPC. A report this short can sit in
  // the stdio buffer, so the failure may show only when the stream is flushed, which has to happen
  // before RunFind picks its status.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "w"), std::fclose);
  ASSERT_TRUE(full);
  TMemoryStream err;
  TFakeSearch search = OddNames();
  options.Folders = {"/"};
  TFindStreams streams;
  streams.Out = full.get();
  streams.Err = err.File();
  EXPECT_EQ(RunFind(options, search.Function(), streams), 1);
  EXPECT_EQ(err.Text(), "quillmere-find: cannot write the report: No space left on device\n");
}

TEST(FindRun, TextReportEscapesSoEachLineIsOneFile) {
  TFakeSearch search = OddNames();
  const TRunResult run = RunWith(search, {"/"}, TOutputFormat::Text);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // The group of 5 bytes comes first although the search left it last. The name \x41 is printed
  // with its backslash doubled, so it cannot be taken for an escaped A.
  EXPECT_EQ(run.Out,
            "5\n"
            "  /d/Привет\n"
            "  /d/\\\\x41\n"
            "3\n"
            "  /d/x\\x0A  /etc/passwd\n"
            "  /d/tab\\x09here\n"
            "  /d/b\\xFF/back\\\\slash\n"
            "  /d/\\xE2\\x80\\xAEcod.exe\n");
}

TEST(FindRun, EscapedPathsDecodeBackToTheirBytes) {
  // What a script undoes: "\\" is a backslash, "\xNN" a byte.
  const auto decode = [](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\\') {
        out += s[i];
      } else if (s[i + 1] == '\\') {
        out += '\\';
        ++i;
      } else {
        EXPECT_EQ(s[i + 1], 'x') << s;
        // For \x0A the two digits after the x give 10, one byte. Adding 3 here and 1 in the loop
        // header passes over the four characters of the escape.
        out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
        i += 3;
      }
    }
    return out;
  };
  // The explicit length 6 counts the bytes 01, 7f, 1b and the three characters [0m. The name after
  // it holds a control character encoded as two bytes, then a lead byte with nothing following.
  const std::string names[] = {"\\", "\\\\", "\\x41", "a\\", "\xff\\\xfe", std::string("\x01\x7f\x1b[0m", 6),
                               "\xc2\x85\xc3", "ok é 日本 😀", "\\\xff"};
  for (const std::string& name : names) {
    const std::string shown = EscapePath(name, TBackslashes::Always);
    EXPECT_EQ(decode(shown), name) << shown;
    // The loop variable is unsigned so that bytes from 0x80 up compare as large values; as a
    // signed char they would be negative and fail the test against 0x20.
    for (unsigned char c : shown) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << shown;
  }
}

TEST(FindRun, NullReportEndsEachNameAndGroupWithNul) {
  TFakeSearch search = OddNames();
  const TRunResult run = RunWith(search, {"/"}, TOutputFormat::Null);
  EXPECT_EQ(run.Status, 0);
  std::string expected;
  // An empty string stands for the extra NUL that closes a group, since the loop adds one NUL to
  // every entry. Names are given raw, as NUL cannot occur in a path.
  for (const char* name : {"/d/Привет", "/d/\\x41", "", "/d/x\n  /etc/passwd", "/d/tab\there", "/d/b\xff/back\\slash",
                           "/d/\xe2\x80\xae" "cod.exe", ""})
    expected += std::string(name) + '\0';
  EXPECT_EQ(run.Out, expected);
}

TEST(FindRun, JsonReportReadsBackExactly) {
  TFakeSearch search = OddNames();
  const TRunResult run = RunWith(search, {"/", "/dev"}, TOutputFormat::Json);
  EXPECT_EQ(run.Status, 0) << run.Err;
  TSavedResult result;
  ASSERT_NO_THROW(result = ParseResultJson(run.Out)) << run.Out;
  EXPECT_EQ(result.Program, "quillmere-find 1.2");
  // A folder given without its final slash gets one; the root keeps its single slash.
  EXPECT_EQ(result.Folders, (std::vector<std::string>{"/", "/dev/"}));
  ASSERT_EQ(result.Groups.size(), 2u);
  EXPECT_EQ(result.Groups[0].Size, 5);
  EXPECT_EQ(result.Groups[1].Size, 3);
  std::vector<TFileItem> items = search.Result;
  // The expected list is put in report order by the same function the program has for it, so the
  // groups can be walked with one running index k.
  OrderGroupsLargestFirst(items);
  size_t k = 0;
  for (const TSavedGroup& group : result.Groups)
    for (const TSavedFile& file : group.Files) {
      // Stops before reading past the end if the report has more files than the list; the check
      // after the loops catches one that has fewer.
      ASSERT_LT(k, items.size());
      EXPECT_EQ(file.Path, items[k].FullName());
      // Compares the whole identity, including the change time of -1 seconds and 999999999
      // nanoseconds set in Item, so a sign or a digit lost in the JSON shows up.
      EXPECT_EQ(Fields(SavedIdentity(file)), Fields(items[k].Identity)) << file.Path;
      ++k;
    }
  EXPECT_EQ(k, items.size());
  EXPECT_TRUE(result.Commands.empty());
}

TEST(FindRun, JsonMakesRelativeFoldersAbsolute) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  TFakeSearch search;
  const TRunResult run = RunWith(search, {"."}, TOutputFormat::Json);
  EXPECT_EQ(run.Status, 0) << run.Err;
  // In the root folder getcwd already returns a slash, and adding another would expect "//".
  const std::string expected = std::string(cwd) + (std::string(cwd) == "/" ? "" : "/");
  EXPECT_EQ(search.Folders, std::vector<std::string>{expected});
  EXPECT_EQ(ParseResultJson(run.Out).Folders, std::vector<std::string>{expected});
  // Written plainly, as a result file's paths must be.
  TFakeSearch doubled;
  EXPECT_EQ(RunWith(doubled, {std::string(cwd) + "//./"}, TOutputFormat::Json).Status, 0);
  EXPECT_EQ(doubled.Folders, std::vector<std::string>{expected});
  // The text report keeps what was given.
  TFakeSearch text;
  RunWith(text, {"."}, TOutputFormat::Text);
  EXPECT_EQ(text.Folders, std::vector<std::string>{"./"});
}

TEST(FindRun, UnreadableFoldersNamedYetGroupsReported) {
  // RunFind checks the named folders on disk before it searches, so a real folder, a real file and
  // a missing path are needed. The locked and gone folders are not created: only the scripted
  // search speaks of them.
  TTree tree;
  tree.Folder("d");
  tree.File("file", "not a folder");
  const std::string missing = tree.Path("missing"), file = tree.Path("file"), good = tree.Path("d");
  for (TOutputFormat format : {TOutputFormat::Text, TOutputFormat::Null, TOutputFormat::Json}) {
    TFakeSearch search = OddNames();
    search.Unreadable = {{tree.Path("d/locked\n  /etc/"), EACCES}, {tree.Path("d/gone\xff/"), EIO}};
    const TRunResult run = RunWith(search, {missing, good, file}, format);
    EXPECT_EQ(run.Status, 1);
    // Named FOLDERs that cannot be searched are not given to the search.
    EXPECT_EQ(search.Folders, std::vector<std::string>{good + "/"});
    // Named folders come first, in the order given, then those the search met on its way. Odd
    // bytes in the paths are escaped on stderr just as in the text report.
    EXPECT_EQ(run.Err, "quillmere-find: cannot read " + missing + "/: No such file or directory\n"
                       "quillmere-find: cannot read " + file + "/: Not a directory\n"
                       "quillmere-find: cannot read " + tree.Path("d/locked\\x0A  /etc/") + ": Permission denied\n"
                       "quillmere-find: cannot read " + tree.Path("d/gone\\xFF/") + ": Input/output error\n");
    // The groups found are still reported, as without the failures.
    TFakeSearch alone = OddNames();
    // A run over the good folder alone gives the groups to compare with; the failures may change
    // the status and stderr but not what was found.
    const TRunResult clean = RunWith(alone, {good}, format);
    EXPECT_EQ(clean.Status, 0);
    if (format != TOutputFormat::Json) {
      EXPECT_EQ(run.Out, clean.Out);
    } else {
      // The JSON as a whole differs, since it lists folders and failures too, so only the groups
      // are compared. The failed paths come back as raw bytes, without the escapes used on stderr.
      const TSavedResult result = ParseResultJson(run.Out);
      EXPECT_EQ(result.Groups, ParseResultJson(clean.Out).Groups);
      EXPECT_EQ(result.Groups.size(), 2u);
      const std::vector<TSavedUnreadable> unreadable = {
          {missing + "/", "No such file or directory"},
          {file + "/", "Not a directory"},
          {tree.Path("d/locked\n  /etc/"), "Permission denied"},
          {tree.Path("d/gone\xff/"), "Input/output error"}};
      EXPECT_EQ(result.Unreadable, unreadable);
      // The folders that could not be searched stay in the list, in the order given, though the
      // search never received them.
      EXPECT_EQ(result.Folders, (std::vector<std::string>{missing + "/", good + "/", file + "/"}));
    }
  }
}

// A candidate file the search could not read may have copies the report
// cannot name: it is named on stderr, listed in the JSON, and the exit
// status says the search was incomplete.
TEST(FindRun, UnreadableFilesNamedAndMakeTheSearchIncomplete) {
  TTree tree;
  tree.Folder("d");
  const std::string good = tree.Path("d");
  for (TOutputFormat format : {TOutputFormat::Text, TOutputFormat::Null, TOutputFormat::Json}) {
    TFakeSearch search = OddNames();
    search.UnreadableFiles = {{tree.Path("d/sealed"), EACCES}};
    const TRunResult run = RunWith(search, {good}, format);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "quillmere-find: cannot read " + tree.Path("d/sealed") + ": Permission denied\n");
    if (format == TOutputFormat::Json) {
      const std::vector<TSavedUnreadable> unreadable = {{tree.Path("d/sealed"), "Permission denied"}};
      EXPECT_EQ(ParseResultJson(run.Out).Unreadable, unreadable);
    }
  }
}

TEST(FindRun, StopWritesNoReport) {
  for (TOutputFormat format : {TOutputFormat::Text, TOutputFormat::Null, TOutputFormat::Json}) {
    TFakeSearch search = OddNames();
    search.Stop = true;
    const TRunResult run = RunWith(search, {"/"}, format);
    // 130 is 128 + 2, the status a shell gives for a command ended by SIGINT.
    EXPECT_EQ(run.Status, 130);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "quillmere-find: stopped\n");
  }
}

// The report forms with --omit-first, --sizes and the summary, on the odd
// names: (5 bytes) x 2 and (3 bytes) x 4 free 5 + 9 bytes.
TEST(FindRun, ReportOptions) {
  using TEdit = void (*)(TFindOptions&);
  // The lambdas capture nothing, so they convert to the plain function pointer TEdit. Each one
  // changes fresh options that already hold the folder.
  struct Case {
    const char* name;
    TEdit edit;
    std::string out, err;
  };
  // The figure stays the same with or without the first files in the report: 5 x 1 + 3 x 3 = 14.
  const std::string summary = "2 groups, 6 files, 14 bytes to free\n";
  // Kept as a string of one NUL, because a NUL written inside the literals below would cut them
  // short when they are joined.
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"omit first", [](TFindOptions& o) { o.OmitFirst = true; },
       "5\n"
       "  /d/\\\\x41\n"
       "3\n"
       "  /d/tab\\x09here\n"
       "  /d/b\\xFF/back\\\\slash\n"
       "  /d/\\xE2\\x80\\xAEcod.exe\n",
       ""},
      {"sizes", [](TFindOptions& o) { o.Sizes = true; },
       "5\n"
       "  5\t/d/Привет\n"
       "  5\t/d/\\\\x41\n"
       "3\n"
       "  3\t/d/x\\x0A  /etc/passwd\n"
       "  3\t/d/tab\\x09here\n"
       "  3\t/d/b\\xFF/back\\\\slash\n"
       "  3\t/d/\\xE2\\x80\\xAEcod.exe\n",
       ""},
      {"omit first, sizes, summary",
       [](TFindOptions& o) {
         o.OmitFirst = o.Sizes = true;
         o.Summary = TSummaryMode::AfterReport;
       },
       "5\n"
       "  5\t/d/\\\\x41\n"
       "3\n"
       "  3\t/d/tab\\x09here\n"
       "  3\t/d/b\\xFF/back\\\\slash\n"
       "  3\t/d/\\xE2\\x80\\xAEcod.exe\n",
       summary},
      {"null, omit first",
       [](TFindOptions& o) {
         // A group of two leaves a single name here, yet still ends with its own NUL, so a reader
         // can tell the groups apart.
         o.Format = TOutputFormat::Null;
         o.OmitFirst = true;
       },
       "/d/\\x41" + nul + nul + "/d/tab\there" + nul + "/d/b\xff/back\\slash" + nul + "/d/\xe2\x80\xae" "cod.exe" +
           nul + nul,
       ""},
      {"null, summary",
       [](TFindOptions& o) {
         // The summary goes to stderr, so the NUL-separated names on stdout stay free of other
         // text. Only the summary asked for alone goes to stdout.
         o.Format = TOutputFormat::Null;
         o.Summary = TSummaryMode::AfterReport;
       },
       "/d/Привет" + nul + "/d/\\x41" + nul + nul + "/d/x\n  /etc/passwd" + nul + "/d/tab\there" + nul +
           "/d/b\xff/back\\slash" + nul + "/d/\xe2\x80\xae" "cod.exe" + nul + nul,
       summary},
      {"summary alone", [](TFindOptions& o) { o.Summary = TSummaryMode::Only; }, summary, ""},
  };
  for (const Case& c : cases) {
    TFakeSearch search = OddNames();
    TFindOptions options;
    options.Folders = {"/"};
    c.edit(options);
    const TRunResult run = RunWith(search, options);
    EXPECT_EQ(run.Status, 0) << c.name;
    EXPECT_EQ(run.Out, c.out) << c.name;
    EXPECT_EQ(run.Err, c.err) << c.name;
  }
}

// The JSON result stays whole with a summary on stderr.
TEST(FindRun, JsonWithSummary) {
  TFakeSearch search = OddNames();
  TFindOptions options;
  options.Folders = {"/"};
  options.Format = TOutputFormat::Json;
  const TRunResult plain = RunWith(search, options);
  options.Summary = TSummaryMode::AfterReport;
  // The same search object serves both runs, so any difference on stdout could come only from the
  // summary option.
  const TRunResult run = RunWith(search, options);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, plain.Out);
  EXPECT_EQ(run.Err, "2 groups, 6 files, 14 bytes to free\n");
}

TEST(FindRun, SummaryFigures) {
  const int64_t huge = INT64_MAX;
  struct Case {
    TFileList list;
    std::string line;
  };
  // The rows cover the singular and plural words, no groups at all, empty files, and group numbers
  // with gaps. In the fourth, 7 x 2 + 2 x 1 = 16.
  const Case cases[] = {
      {{}, "0 groups, 0 files, 0 bytes to free"},
      {{Item("/", "a", 1, 1, 1), Item("/", "b", 1, 1, 2)}, "1 group, 2 files, 1 byte to free"},
      {{Item("/", "a", 0, 1, 1), Item("/", "b", 0, 1, 2), Item("/", "c", 0, 1, 3)}, "1 group, 3 files, 0 bytes to free"},
      {{Item("/", "a", 7, 4, 1), Item("/", "b", 7, 4, 2), Item("/", "c", 7, 4, 3), Item("/", "d", 2, 9, 4),
        Item("/", "e", 2, 9, 5)},
       "2 groups, 5 files, 16 bytes to free"},
      // Beyond 64 bits: 3 x (2^63 - 1) bytes.
      {{Item("/", "a", huge, 1, 1), Item("/", "b", huge, 1, 2), Item("/", "c", huge, 1, 3), Item("/", "d", huge, 2, 4),
        Item("/", "e", huge, 2, 5)},
       "2 groups, 5 files, 27670116110564327421 bytes to free"},
  };
  for (const Case& c : cases) EXPECT_EQ(SummaryLine(c.list), c.line);
}

// The summary is written only after the report, never after a stop or a
// failed write.
TEST(FindRun, NoSummaryWithoutReport) {
  for (TSummaryMode mode : {TSummaryMode::AfterReport, TSummaryMode::Only}) {
    TFakeSearch search = OddNames();
    search.Stop = true;
    TFindOptions options;
    options.Folders = {"/"};
    options.Summary = mode;
    const TRunResult run = RunWith(search, options);
    EXPECT_EQ(run.Status, 130);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "quillmere-find: stopped\n");
  }
  // The check comes after the first loop, so the stop cases are tried even on a system without
  // /dev/full.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (TSummaryMode mode : {TSummaryMode::AfterReport, TSummaryMode::Only}) {
    TFindOptions options;
    options.Summary = mode;
    // The helper expects stderr to hold the error and nothing else, so a summary printed after the
    // failed write would fail it. With Only, the summary itself is the text that cannot be
    // written.
    ExpectReportNotWritten(options);
  }
}

TEST(FindRun, ProgressShownAsAsked) {
  struct Case {
    TProgressMode mode;
    bool quiet, terminal, shown;
  };
  // Auto follows the terminal unless quiet is set; On and Off decide without looking at the
  // terminal.
  const Case cases[] = {
      {TProgressMode::Auto, false, true, true},   {TProgressMode::Auto, false, false, false},
      {TProgressMode::On, false, false, true},    {TProgressMode::On, false, true, true},
      {TProgressMode::Off, false, true, false},   {TProgressMode::Auto, true, true, false},
      {TProgressMode::Off, true, true, false},
  };
  for (const Case& c : cases) {
    TFindOptions options;
    options.Progress = c.mode;
    options.Quiet = c.quiet;
    EXPECT_EQ(ShowsProgress(options, c.terminal), c.shown) << int(c.mode) << c.quiet << c.terminal;
  }
}

TEST(FindRun, WriteFailureIsAnError) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (TOutputFormat format : {TOutputFormat::Text, TOutputFormat::Null, TOutputFormat::Json}) {
    TFindOptions options;
    options.Format = format;
    ExpectReportNotWritten(options);
  }
}

// The progress line tells the files found and, while content is read, the
// bytes read of those to read, its percentage following the bytes.
TEST(FindRun, ProgressLineTellsFilesAndBytes) {
  TFakeSearch search;
  search.Work = [](TSearchProgress& progress) {
    progress.FilesFound(1234);
    progress.Pump();
    progress.BeginStep(2);
    progress.SetRange(10);
    // 1048576 of 4194304 is a quarter, hence the 25% expected below, although none of the ten
    // positions set by SetRange has been passed.
    progress.Bytes(1048576, 4194304);
    progress.Pump();
    progress.BeginStep(3);
  };
  TSteppingPumpClock clock(100);  // a line is drawn at most every 100 ms
  TTree tree;
  TFindOptions options;
  // The folder must exist, or RunFind would name it as unreadable and the status would be 1.
  options.Folders = {tree.Root()};
  const TRunResult run = RunWith(search, options, true);
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Each line ends with a carriage return, so on a terminal the next one overwrites it. They are
  // looked for one by one inside stderr, which leaves room for other redraws between them. The
  // count of files stays through the later steps, while the bytes are gone once step 3 begins.
  for (const char* line : {"1/3 Scanning folders... 0%\r", "1/3 Scanning folders... 0%, 1234 files\r",
                           "2/3 Computing checksums... 25%, 1234 files, read 1 048 576 of 4 194 304 bytes\r",
                           "3/3 Comparing files... 0%, 1234 files\r"})
    EXPECT_NE(run.Err.find(line), std::string::npos) << line << " in " << run.Err;
}

}  // namespace
