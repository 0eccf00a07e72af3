#pragma once
// quillmere-find's command line: what the arguments ask for, or why they
// cannot be used. Pure: no output, no file access.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/SimilarityLevel.h"
#include "search/ScanFilter.h"

inline constexpr const char* kFindProgram = "quillmere-find";
inline constexpr const char* kFindVersion = "1.2";

enum class TOutputFormat {
  Text,  // a size line per group, then two blanks and the escaped path per file
  Null,  // each path followed by a NUL, each group by one more NUL
  Json,  // a result file
};

enum class TSummaryMode {
  None,
  AfterReport,  // the report, then the summary line on stderr
  Only,         // the summary line alone, on stdout
};

enum class TProgressMode {
  Auto,  // shown when stderr is a terminal
  On,
  Off,
};

struct TFindOptions {
  std::vector<std::string> Folders;  // as given, never empty strings
  int64_t MinSize = 0;
  TScanFilter Filter;      // --exclude, --one-file-system, --max-size, --no-hidden
  TOutputFormat Format = TOutputFormat::Text;
  TSummaryMode Summary = TSummaryMode::None;
  bool OmitFirst = false;  // leave the first file of each group out of the report
  bool Sizes = false;      // each file line of the text report has the size in bytes before the path
  TProgressMode Progress = TProgressMode::Auto;
  bool Quiet = false;      // stderr holds errors only
  bool SimilarPictures = false;  // --similar-pictures: groups of pictures that look alike
  TSimilarity Similarity = kDefaultSimilarity;  // --similarity
  bool operator==(const TFindOptions&) const = default;
};

struct TCommandLine {
  enum class TAction { Search, Help, Version, UsageError };
  TAction Action = TAction::UsageError;
  TFindOptions Options;  // for Search
  std::string Error;     // for UsageError: what is wrong, in one line
};

// args without the program's name. Options and FOLDERs may come in any
// order; "--" ends the options; "-" alone is a FOLDER. A long option's
// value follows it as the next argument or after "="; short options may be
// bundled ("-0h"). --help and --version act at once, in argument order: an
// error before them is reported, anything after them is not looked at.
// An option given twice counts once (a value: the last one), but for
// --exclude, whose patterns add up; of --progress and --no-progress, and of
// --hidden and --no-hidden, the last counts. Options that cannot be
// combined, and a minimum size above the maximum, are refused once every
// argument is read.
TCommandLine ParseCommandLine(const std::vector<std::string_view>& args);
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// Bytes, or a number followed by K, M, G or T (each x 1024 more than the
// one before), either case. False for anything else or a value beyond 63
// bits.
bool ParseSize(std::string_view text, int64_t& bytes);

// The text --help prints.
std::string UsageText();
