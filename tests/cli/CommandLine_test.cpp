// quillmere-find's command line, argument lists against what they ask for.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TAction = TCommandLine::TAction;
using TArgs = std::vector<std::string_view>;

std::string Join(const TArgs& args) {
  std::string s;
  for (std::string_view a : args) s += "[" + std::string(a) + "]";
  return s;
}

TEST(CommandLine, Searches) {
  struct Case {
    TArgs args;
    TFindOptions options;
  };
  const auto opts = [](std::vector<std::string> folders, int64_t minSize = 0,
                       TOutputFormat format = TOutputFormat::Text) {
    TFindOptions o;
    o.Folders = std::move(folders);
    o.MinSize = minSize;
    o.Format = format;
    return o;
  };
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
    EXPECT_EQ(line.Action, TAction::Search) << Join(c.args) << ": " << line.Error;
    EXPECT_EQ(line.Options, c.options) << Join(c.args);
  }
}

TEST(CommandLine, HelpAndVersionActInArgumentOrder) {
  const std::pair<TArgs, TAction> cases[] = {
      {{"--help"}, TAction::Help},
      {{"-h"}, TAction::Help},
      {{"/a", "--help", "--bogus"}, TAction::Help},
      {{"-0h"}, TAction::Help},
      {{"--version"}, TAction::Version},
      {{"--version", "--help"}, TAction::Version},
      {{"--bogus", "--help"}, TAction::UsageError},
      {{"--", "--help", "/a"}, TAction::Search},
  };
  for (const auto& [args, action] : cases) EXPECT_EQ(ParseCommandLine(args).Action, action) << Join(args);
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
  const std::pair<TArgs, const char*> cases[] = {
      {{}, "no FOLDER given"},
      {{"--min-size", "1K"}, "no FOLDER given"},
      {{"--"}, "no FOLDER given"},
      {{"--min-size"}, "option '--min-size' needs a SIZE"},
      {{"/a", "--min-size"}, "option '--min-size' needs a SIZE"},
      {{"--min-size", "abc", "/a"}, "invalid size 'abc' (bytes, or a number followed by K or M)"},
      {{"--min-size", "-5", "/a"}, "invalid size '-5'"},
      {{"--min-size", "1G", "/a"}, "invalid size '1G'"},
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
      {{"-x", "/a"}, "unknown option '-x'"},
      {{"-0x", "/a"}, "unknown option '-x'"},
      {{"---", "/a"}, "unknown option '---'"},
      {{"--json=yes", "/a"}, "option '--json' takes no value"},
      {{"--null=", "/a"}, "option '--null' takes no value"},
      {{"-0", "--json", "/a"}, "options '--null' and '--json' cannot be used together"},
      {{"--json", "--null", "/a"}, "options '--null' and '--json' cannot be used together"},
      {{"", "/a"}, "a FOLDER may not be empty"},
      {{"--", ""}, "a FOLDER may not be empty"},
      // The message shows odd bytes escaped, so it stays one line.
      {{"--x\n\xff", "/a"}, "unknown option '--x\\x0A\\xFF'"},
      {{"--min-size", "1\x1b[2J", "/a"}, "invalid size '1\\x1B[2J'"},
  };
  for (const auto& [args, error] : cases) {
    const TCommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.Action, TAction::UsageError) << Join(args);
    EXPECT_EQ(line.Error.rfind(error, 0), 0u) << Join(args) << ": " << line.Error;
    EXPECT_EQ(line.Error.find('\n'), std::string::npos) << line.Error;
  }
}

TEST(CommandLine, ArgvFormSkipsTheProgramName) {
  const char* argv[] = {"quillmere-find", "--json", "/a", nullptr};
  const TCommandLine line = ParseCommandLine(3, argv);
  EXPECT_EQ(line.Action, TAction::Search);
  EXPECT_EQ(line.Options.Folders, std::vector<std::string>{"/a"});
  EXPECT_EQ(line.Options.Format, TOutputFormat::Json);
}

TEST(CommandLine, HelpNamesEveryOption) {
  const std::string help = UsageText();
  EXPECT_EQ(help.rfind("Usage: quillmere-find [OPTION]... FOLDER...\n", 0), 0u);
  for (const char* option : {"--min-size SIZE", "-0, --null", "--json", "-h, --help", "--version", "\\xNN", "\\\\",
                             "byte values", "Exit status"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
