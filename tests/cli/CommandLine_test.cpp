// quillmere-find's command line, argument lists against what they ask for.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TAction = TCommandLine::TAction;
using TArgs = std::vector<std::string_view>;

// Labels a failing row with its arguments. The brackets keep the boundaries visible:
// {"--min-size", " 1"} becomes "[--min-size][ 1]", and an empty argument still shows as "[]".
std::string Join(const TArgs& args) {
  std::string s;
  for (std::string_view a : args) s += "[" + std::string(a) + "]";
  return s;
}

// Each row must parse as a search and give exactly the options listed. The whole TFindOptions is
// compared, so an argument that also changed a setting the row does not mention would fail here.
TEST(CommandLine, Searches) {
  struct Case {
    TArgs args;
    TFindOptions options;
  };
  // Starts from a default TFindOptions and sets three members, so a row spells out the minimum
  // size or the format only where it differs from 0 or Text. Options outside these three are
  // covered by ReportOptions.
  const auto opts = [](std::vector<std::string> folders, int64_t minSize = 0,
                       TOutputFormat format = TOutputFormat::Text) {
    TFindOptions o;
    o.Folders = std::move(folders);
    o.MinSize = minSize;
    o.Format = format;
    return o;
  };
  // The large sizes sit on the 63-bit limit: 8796093022207M is (2^43 - 1) * 2^20 = 2^63 - 2^20,
  // the largest whole number of M that fits. In the row that starts with "--", the first one ends
  // the options, so what follows, a second "--" included, is taken as FOLDERs. Repeating -0 is no
  // conflict, and a FOLDER keeps its line break or its 0xFF byte unchanged.
  const Case cases[] = {
      {{"/a"}, opts({"/a"})},
      {{"/a", "b", "/c/"}, opts({"/a", "b", "/c/"})},
      {{"--min-size", "1K", "/a"}, opts({"/a"}, 1024)},
      {{"--min-size=1024", "/a"}, opts({"/a"}, 1024)},
      {{"/a", "--min-size", "5m"}, opts({"/a"}, 5 * 1048576)},  // options after FOLDERs
      {{"--min-size", "1", "--min-size", "2", "/a"}, opts({"/a"}, 2)},  // the last one counts
      {{"--min-size", "0", "/a"}, opts({"/a"}, 0)},
      {{"--min-size", "9223372036854775807", "/a"}, opts({"/a"}, INT64_MAX)},
      {{"--min-size", "8796093022207M", "/a"}, opts({"/a"}, 8796093022207ll * 1048576)},
      {{"-0", "/a"}, opts({"/a"}, 0, TOutputFormat::Null)},
      {{"--null", "/a"}, opts({"/a"}, 0, TOutputFormat::Null)},
      {{"-0", "-0", "/a"}, opts({"/a"}, 0, TOutputFormat::Null)},
      {{"--json", "/a"}, opts({"/a"}, 0, TOutputFormat::Json)},
      {{"--", "-0", "--json", "--"}, opts({"-0", "--json", "--"})},
      {{"-", "/a"}, opts({"-", "/a"})},  // "-" alone is a FOLDER
      {{"/a\n  /etc", "\xff"}, opts({"/a\n  /etc", "\xff"})},
  };
  for (const Case& c : cases) {
    const TCommandLine line = ParseCommandLine(c.args);
    // The parser's own message is printed with the row, so a search that is wrongly refused also
    // tells the reason.
    EXPECT_EQ(line.Action, TAction::Search) << Join(c.args) << ": " << line.Error;
    EXPECT_EQ(line.Options, c.options) << Join(c.args);
  }
}

// What each report and progress option sets, alone and in the
// combinations that are allowed.
TEST(CommandLine, ReportOptions) {
  using TEdit = void (*)(TFindOptions&);
  // A row changes the default options through a function instead of listing every member. The
  // lambdas capture nothing, which is what lets them convert to the plain function pointer TEdit.
  struct Case {
    TArgs args;
    TEdit edit;  // from the defaults, with FOLDER /a
  };
  // Short options may share one dash, and an option with a value takes the rest of its cluster or,
  // when nothing is left, the next argument: "-fSMG1" and "-fG", "1" both give a minimum of 1. A
  // value is taken even when it looks like an option, so "--exclude", "-x" stores the pattern "-x"
  // and leaves OneFileSystem at its default. A repeated pattern is kept twice.
  const Case cases[] = {
      {{"-f", "/a"}, [](TFindOptions& o) { o.OmitFirst = true; }},
      {{"--omit-first", "/a"}, [](TFindOptions& o) { o.OmitFirst = true; }},
      {{"-S", "/a"}, [](TFindOptions& o) { o.Sizes = true; }},
      {{"--sizes", "/a"}, [](TFindOptions& o) { o.Sizes = true; }},
      {{"-M", "/a"}, [](TFindOptions& o) { o.Summary = TSummaryMode::AfterReport; }},
      {{"--summary", "/a"}, [](TFindOptions& o) { o.Summary = TSummaryMode::AfterReport; }},
      {{"-m", "/a"}, [](TFindOptions& o) { o.Summary = TSummaryMode::Only; }},
      {{"--summarize", "/a"}, [](TFindOptions& o) { o.Summary = TSummaryMode::Only; }},
      {{"--progress", "/a"}, [](TFindOptions& o) { o.Progress = TProgressMode::On; }},
      {{"--no-progress", "/a"}, [](TFindOptions& o) { o.Progress = TProgressMode::Off; }},
      {{"-q", "/a"}, [](TFindOptions& o) { o.Quiet = true; }},
      {{"--quiet", "/a"}, [](TFindOptions& o) { o.Quiet = true; }},
      {{"-G", "2k", "/a"}, [](TFindOptions& o) { o.MinSize = 2048; }},
      {{"-G2k", "/a"}, [](TFindOptions& o) { o.MinSize = 2048; }},
      {{"-fSMG1", "/a"},
       [](TFindOptions& o) {
         o.OmitFirst = o.Sizes = true;
         o.Summary = TSummaryMode::AfterReport;
         o.MinSize = 1;
       }},
      {{"-fG", "1", "-0", "/a"},
       [](TFindOptions& o) {
         o.OmitFirst = true;
         o.MinSize = 1;
         o.Format = TOutputFormat::Null;
       }},
      {{"-M", "--json", "/a"},
       [](TFindOptions& o) {
         // The summary after the report goes with --json and --null, while --summarize with either
         // of them is a usage error.
         o.Summary = TSummaryMode::AfterReport;
         o.Format = TOutputFormat::Json;
       }},
      {{"-M", "-0", "/a"},
       [](TFindOptions& o) {
         o.Summary = TSummaryMode::AfterReport;
         o.Format = TOutputFormat::Null;
       }},
      {{"-mq", "/a"},
       [](TFindOptions& o) {
         // --quiet is allowed beside --summarize but refused beside --summary, so the two summary
         // modes need separate rows.
         o.Summary = TSummaryMode::Only;
         o.Quiet = true;
       }},
      {{"--json", "-q", "--no-progress", "/a"},
       [](TFindOptions& o) {
         o.Format = TOutputFormat::Json;
         o.Quiet = true;
         o.Progress = TProgressMode::Off;
       }},
      // Of --progress and --no-progress the last counts, also against --quiet.
      {{"--progress", "--no-progress", "/a"}, [](TFindOptions& o) { o.Progress = TProgressMode::Off; }},
      {{"--no-progress", "--progress", "/a"}, [](TFindOptions& o) { o.Progress = TProgressMode::On; }},
      {{"--progress", "--no-progress", "-q", "/a"},
       [](TFindOptions& o) {
         // The earlier --progress is already overruled when --quiet is checked. With the two
         // progress options swapped, the same line is a usage error.
         o.Progress = TProgressMode::Off;
         o.Quiet = true;
       }},
      {{"-f", "-f", "/a"}, [](TFindOptions& o) { o.OmitFirst = true; }},
      // What is left out of the walk.
      {{"-L", "1K", "/a"}, [](TFindOptions& o) { o.Filter.MaxSize = 1024; }},
      {{"--max-size=0", "/a"}, [](TFindOptions& o) { o.Filter.MaxSize = 0; }},
      {{"-G", "5", "-L5", "/a"},
       [](TFindOptions& o) {
         // Equal limits are valid, here files of exactly 5 bytes; only a minimum above the maximum
         // is refused.
         o.MinSize = 5;
         o.Filter.MaxSize = 5;
       }},
      {{"-x", "/a"}, [](TFindOptions& o) { o.Filter.OneFileSystem = true; }},
      {{"--one-file-system", "/a"}, [](TFindOptions& o) { o.Filter.OneFileSystem = true; }},
      {{"-A", "/a"}, [](TFindOptions& o) { o.Filter.Hidden = false; }},
      {{"--no-hidden", "/a"}, [](TFindOptions& o) { o.Filter.Hidden = false; }},
      {{"--hidden", "/a"}, [](TFindOptions& o) { o.Filter.Hidden = true; }},
      {{"-A", "--hidden", "/a"}, [](TFindOptions& o) { o.Filter.Hidden = true; }},  // the last counts
      {{"--hidden", "-xA", "/a"},
       [](TFindOptions& o) {
         // The A inside the cluster comes after --hidden and therefore wins, just as a separate -A
         // would.
         o.Filter.Hidden = false;
         o.Filter.OneFileSystem = true;
       }},
      // Patterns add up, in order, bytes as given.
      {{"--exclude", "*.tmp", "--exclude=.git/", "/a", "--exclude", "sub/x\xff\xfe", "--exclude", "a\xff"},
       [](TFindOptions& o) { o.Filter.Exclude = {"*.tmp", ".git/", "sub/x\xff\xfe", "a\xff"}; }},
      {{"--exclude", "*.tmp", "--exclude", "*.tmp", "/a"},
       [](TFindOptions& o) { o.Filter.Exclude = {"*.tmp", "*.tmp"}; }},
      {{"--exclude", "-x", "/a"}, [](TFindOptions& o) { o.Filter.Exclude = {"-x"}; }},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so one row's edit can't leak into the next. The FOLDER is set here
    // because every row passes /a, some before other options.
    TFindOptions expected;
    expected.Folders = {"/a"};
    c.edit(expected);
    const TCommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.Action, TAction::Search) << Join(c.args) << ": " << line.Error;
    EXPECT_EQ(line.Options, expected) << Join(c.args);
  }
}

// Calls ParseSize directly, so the accepted and refused spellings are checked apart from the
// options that use them.
TEST(CommandLine, SizesWithEveryUnit) {
  // Units are powers of 1024, in either case, and leading zeros are accepted: "007K" is 7 * 1024 =
  // 7168. The casts to int64_t come before the shifts because 1 << 40 does not fit an int.
  // 8388607T is 2^63 - 2^40, the last whole T in range; one more is 2^63 and belongs to the
  // refused texts below.
  const std::pair<const char*, int64_t> good[] = {
      {"0", 0},
      {"17", 17},
      {"1k", 1024},
      {"1K", 1024},
      {"3m", 3 << 20},
      {"1G", int64_t(1) << 30},
      {"5g", int64_t(5) << 30},
      {"2T", int64_t(2) << 40},
      {"8388607T", int64_t(8388607) << 40},
      {"8589934591G", int64_t(8589934591) << 30},
      {"9223372036854775807", INT64_MAX},
      {"007K", 7 * 1024},
  };
  for (const auto& [text, bytes] : good) {
    // No good row expects -1, so a call that returned true without storing a size would be
    // noticed.
    int64_t got = -1;
    EXPECT_TRUE(ParseSize(text, got)) << text;
    EXPECT_EQ(got, bytes) << text;
  }
  // Nothing but digits and one unit letter; nothing beyond 63 bits.
  for (const char* text : {"", "K", "T", "1P", "1KB", "1KiB", "1 K", "1.5G", "-1", "+1", "0x10", "1e3",
                           "8388608T", "8589934592G", "9223372036854775808", "1kk"}) {
    int64_t got = -1;
    EXPECT_FALSE(ParseSize(text, got)) << text;
    // A refused text must leave the caller's variable as it was, so a size set earlier isn't lost
    // or half overwritten.
    EXPECT_EQ(got, -1) << text;
  }
}

// Arguments are read from left to right, and the first help, version or unknown option decides.
// "--help", "--bogus" is Help because reading ends before the bad option, while "--bogus",
// "--help" is a usage error. After "--", "--help" is merely a FOLDER.
TEST(CommandLine, HelpAndVersionActInArgumentOrder) {
  const std::pair<TArgs, TAction> cases[] = {
      {{"--help"}, TAction::Help},
      {{"-h"}, TAction::Help},
      {{"/a", "--help", "--bogus"}, TAction::Help},
      {{"-0h"}, TAction::Help},
      {{"--version"}, TAction::Version},
      {{"--version", "--help"}, TAction::Version},
      {{"-v"}, TAction::Version},
      {{"/a", "-qv"}, TAction::Version},
      // Combinations are judged once every argument is read.
      {{"-0", "--json", "--help"}, TAction::Help},
      {{"--json", "--null", "/a"}, TAction::UsageError},
      {{"--bogus", "--help"}, TAction::UsageError},
      {{"--", "--help", "/a"}, TAction::Search},
  };
  // Only the action is compared; the options gathered before help or version was met are left
  // unchecked.
  for (const auto& [args, action] : cases) EXPECT_EQ(ParseCommandLine(args).Action, action) << Join(args);
}

// Covers the wording as well as the refusal, since the message is all the user gets to find the
// mistake.
TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  // Each text is the start of the expected message, so a row may leave out the tail, and the sizes
  // too large for 63 bits give just "invalid size". 8796093022208M and 9007199254740992K are both
  // exactly 2^63, one byte too many. An error in a cluster names the single letter, "-0y" giving
  // '-y', and a conflict names its options in the same order however they were typed. "-L0", "-G1"
  // has no FOLDER, yet the size conflict is what gets reported.
  const std::pair<TArgs, const char*> cases[] = {
      {{}, "no FOLDER given"},
      {{"--min-size", "1K"}, "no FOLDER given"},
      {{"--"}, "no FOLDER given"},
      {{"--min-size"}, "option '--min-size' needs a SIZE"},
      {{"/a", "--min-size"}, "option '--min-size' needs a SIZE"},
      {{"--min-size", "abc", "/a"}, "invalid size 'abc' (bytes, or a number followed by K, M, G or T)"},
      {{"-G", "abc", "/a"}, "invalid size 'abc'"},
      {{"-G"}, "option '-G' needs a SIZE"},
      {{"-fG"}, "option '-G' needs a SIZE"},
      {{"--min-size", "-5", "/a"}, "invalid size '-5'"},
      {{"--min-size", "1P", "/a"}, "invalid size '1P'"},
      {{"--min-size", "K", "/a"}, "invalid size 'K'"},
      {{"--min-size", " 1", "/a"}, "invalid size ' 1'"},
      {{"--min-size=", "/a"}, "invalid size ''"},
      {{"--min-size", "9223372036854775808", "/a"}, "invalid size"},
      {{"--min-size", "99999999999999999999", "/a"}, "invalid size"},
      {{"--min-size", "8796093022208M", "/a"}, "invalid size"},
      {{"--min-size", "9007199254740992K", "/a"}, "invalid size"},
      {{"--bogus", "/a"}, "unknown option '--bogus'"},
      {{"--bogus=1", "/a"}, "unknown option '--bogus'"},
      {{"--min", "1", "/a"}, "unknown option '--min'"},  // no abbreviations
      {{"--MIN-SIZE", "1", "/a"}, "unknown option '--MIN-SIZE'"},
      {{"-y", "/a"}, "unknown option '-y'"},
      {{"-F", "/a"}, "unknown option '-F'"},  // short options are case sensitive
      {{"-Q", "/a"}, "unknown option '-Q'"},
      {{"-0y", "/a"}, "unknown option '-y'"},
      {{"-a", "/a"}, "unknown option '-a'"},
      {{"-l", "/a"}, "unknown option '-l'"},
      {{"-X", "/a"}, "unknown option '-X'"},
      {{"-L", "1X", "/a"}, "invalid size '1X'"},
      {{"--max-size=", "/a"}, "invalid size ''"},
      {{"--max-size", "-1", "/a"}, "invalid size '-1'"},
      {{"--max-size"}, "option '--max-size' needs a SIZE"},
      {{"--exclude"}, "option '--exclude' needs a GLOB"},
      {{"--exclude=", "/a"}, "invalid GLOB '': it names nothing to leave out"},
      {{"--exclude", "//", "/a"}, "invalid GLOB '//': it names nothing to leave out"},
      {{"--one-file-system=yes", "/a"}, "option '--one-file-system' takes no value"},
      {{"--no-hidden=1", "/a"}, "option '--no-hidden' takes no value"},
      // A minimum above the maximum finds nothing; in any order, whatever the units.
      {{"-G", "2K", "-L", "1K", "/a"},
       "the minimum size (2048 bytes) is larger than the maximum size (1024 bytes): no file could be found"},
      {{"--max-size", "1", "--min-size=2", "/a"}, "the minimum size (2 bytes) is larger than the maximum size (1 bytes)"},
      {{"-L0", "-G1"}, "the minimum size (1 bytes) is larger than the maximum size (0 bytes)"},
      {{"---", "/a"}, "unknown option '---'"},
      {{"--json=yes", "/a"}, "option '--json' takes no value"},
      {{"--null=", "/a"}, "option '--null' takes no value"},
      {{"-0", "--json", "/a"}, "options '--null' and '--json' cannot be used together"},
      {{"--json", "--null", "/a"}, "options '--null' and '--json' cannot be used together"},
      {{"-m", "--json", "/a"}, "options '--summarize' and '--json' cannot be used together: --summarize writes "
                               "the summary alone"},
      {{"-0", "/a", "-m"}, "options '--summarize' and '--null' cannot be used together"},
      {{"-M", "-m", "/a"}, "options '--summary' and '--summarize' cannot be used together"},
      {{"-mf", "/a"}, "options '--summarize' and '--omit-first' cannot be used together: --summarize lists no file"},
      {{"-Sm", "/a"}, "options '--summarize' and '--sizes' cannot be used together"},
      {{"--json", "-f", "/a"}, "options '--omit-first' and '--json' cannot be used together: --json always holds "
                               "every file of a group"},
      {{"--json", "-S", "/a"}, "options '--sizes' and '--json' cannot be used together"},
      {{"-S0", "/a"}, "options '--sizes' and '--null' cannot be used together: --null writes names only"},
      {{"-q", "--progress", "/a"}, "options '--quiet' and '--progress' cannot be used together"},
      {{"--no-progress", "--progress", "-q", "/a"}, "options '--quiet' and '--progress' cannot be used together"},
      {{"--summary", "--quiet", "/a"}, "options '--quiet' and '--summary' cannot be used together"},
      {{"--summary=1", "/a"}, "option '--summary' takes no value"},
      {{"--help=1", "/a"}, "option '--help' takes no value"},
      // A conflict is reported before a missing FOLDER.
      {{"-0", "--json"}, "options '--null' and '--json' cannot be used together"},
      {{"", "/a"}, "a FOLDER may not be empty"},
      {{"--", ""}, "a FOLDER may not be empty"},
      // The message shows odd bytes escaped, so it stays one line.
      {{"--x\n\xff", "/a"}, "unknown option '--x\\x0A\\xFF'"},
      {{"--min-size", "1\x1b[2J", "/a"}, "invalid size '1\\x1B[2J'"},
  };
  for (const auto& [args, error] : cases) {
    const TCommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.Action, TAction::UsageError) << Join(args);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the result is 0 or npos. Text put in front of the message would fail it.
    EXPECT_EQ(line.Error.rfind(error, 0), 0u) << Join(args) << ": " << line.Error;
    // Checked for every row, though it matters most where the argument itself holds a line break.
    EXPECT_EQ(line.Error.find('\n'), std::string::npos) << line.Error;
  }
}

TEST(CommandLine, ArgvFormSkipsTheProgramName) {
  // Laid out as main receives it, with a null pointer after the last argument; the count of 3
  // passed below leaves that pointer out.
  const char* argv[] = {"quillmere-find", "--json", "/a", nullptr};
  const TCommandLine line = ParseCommandLine(3, argv);
  EXPECT_EQ(line.Action, TAction::Search);
  // The program name has no dash, so if it were not skipped it would turn up here as a first
  // FOLDER.
  EXPECT_EQ(line.Options.Folders, std::vector<std::string>{"/a"});
  EXPECT_EQ(line.Options.Format, TOutputFormat::Json);
}

// The list is kept by hand: a new option must be added to it before its absence from the help can
// be noticed.
TEST(CommandLine, HelpNamesEveryOption) {
  const std::string help = UsageText();
  // The usage line must open the text, with nothing before it, and end in a line break.
  EXPECT_EQ(help.rfind("Usage: quillmere-find [OPTION]... FOLDER...\n", 0), 0u);
  for (const char* option : {"-G, --min-size SIZE", "-0, --null", "--json", "-f, --omit-first", "-S, --sizes",
                             "-M, --summary", "-m, --summarize", "--progress", "--no-progress", "-q, --quiet",
                             "-h, --help", "-v, --version", "-L, --max-size SIZE", "--exclude GLOB",
                             "-x, --one-file-system", "-A, --no-hidden", "--hidden", "K, M, G or T", "\\xNN", "\\\\", "byte values",
                             "bytes to free", "Exit status"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
