/*
 * Turns a program's arguments into search options, or into a message that says why they cannot be
 * used. The table kOptions drives the parse: ParseCommandLine finds each option in it by long or
 * short name, fetches its value and calls its Apply, which writes straight into the options being
 * built. A bitset with one bit per table entry notes what was given, so that clashes are judged
 * only after the last argument, whatever the order. An error replaces the whole result with a
 * fresh UsageError, while help and version return at once, before those last checks.
 */
#include "cli/CommandLine.h"

#include <bitset>
#include <iterator>
#include <optional>

#include "diverse/PathText.h"

namespace {

// An argument as the error message shows it: one line, every byte visible.
std::string Shown(std::string_view arg) { return "'" + EscapePath(arg, TBackslashes::Always) + "'"; }

// One row of kOptions. Apply may be nullptr only where Acts is not Search, because the parser
// returns before calling it there.
struct TOption {
  const char* Long;
  char Short;               // 0: none
  const char* ValueName;    // nullptr: takes no value
  // Applies the option; returns an error, or "" when all is well.
  std::string (*Apply)(TFindOptions& options, std::string_view value);
  // Set in both rows of a pair, each naming the other by its Long. Applying one clears the other's
  // bit, so the conflict checks see the last one alone.
  const char* Undoes = nullptr;  // the option whose effect this one replaces
  // Help and Version: the option acts at once and ends the parse.
  TCommandLine::TAction Acts = TCommandLine::TAction::Search;
};

const char* const kSizeForms = "(bytes, or a number followed by K, M, G or T)";

// A new option needs its row here and its lines in UsageText, which is not made from this table.
// The Apply functions capture nothing, which is what lets a lambda become a plain function
// pointer.
const TOption kOptions[] = {
    {"min-size", 'G', "SIZE", [](TFindOptions& options, std::string_view value) {
       if (ParseSize(value, options.MinSize)) return std::string();
       return "invalid size " + Shown(value) + " " + kSizeForms;
     }},
    {"max-size", 'L', "SIZE", [](TFindOptions& options, std::string_view value) {
       if (ParseSize(value, options.Filter.MaxSize)) return std::string();
       return "invalid size " + Shown(value) + " " + kSizeForms;
     }},
    {"exclude", 0, "GLOB", [](TFindOptions& options, std::string_view value) {
       // True for an empty value and for slashes alone, such as "/" or "//": npos means no other
       // character was found.
       if (value.find_first_not_of('/') == value.npos)
         return "invalid GLOB " + Shown(value) + ": it names nothing to leave out";
       options.Filter.Exclude.emplace_back(value);
       return std::string();
     }},
    {"one-file-system", 'x', nullptr, [](TFindOptions& options, std::string_view) {
       options.Filter.OneFileSystem = true;
       return std::string();
     }},
    {"hidden", 0, nullptr, [](TFindOptions& options, std::string_view) {
       options.Filter.Hidden = true;
       return std::string();
     }, "no-hidden"},
    {"no-hidden", 'A', nullptr, [](TFindOptions& options, std::string_view) {
       options.Filter.Hidden = false;
       return std::string();
     }, "hidden"},
    {"null", '0', nullptr, [](TFindOptions& options, std::string_view) {
       // --null and --json set the same field; without the row in kConflicts the later one would
       // silently win.
       options.Format = TOutputFormat::Null;
       return std::string();
     }},
    {"json", 0, nullptr, [](TFindOptions& options, std::string_view) {
       options.Format = TOutputFormat::Json;
       return std::string();
     }},
    {"omit-first", 'f', nullptr, [](TFindOptions& options, std::string_view) {
       options.OmitFirst = true;
       return std::string();
     }},
    {"sizes", 'S', nullptr, [](TFindOptions& options, std::string_view) {
       options.Sizes = true;
       return std::string();
     }},
    {"summary", 'M', nullptr, [](TFindOptions& options, std::string_view) {
       options.Summary = TSummaryMode::AfterReport;
       return std::string();
     }},
    {"summarize", 'm', nullptr, [](TFindOptions& options, std::string_view) {
       options.Summary = TSummaryMode::Only;
       return std::string();
     }},
    {"progress", 0, nullptr, [](TFindOptions& options, std::string_view) {
       options.Progress = TProgressMode::On;
       return std::string();
     }, "no-progress"},
    {"no-progress", 0, nullptr, [](TFindOptions& options, std::string_view) {
       options.Progress = TProgressMode::Off;
       return std::string();
     }, "progress"},
    {"quiet", 'q', nullptr, [](TFindOptions& options, std::string_view) {
       options.Quiet = true;
       return std::string();
     }},
    {"similar-pictures", 0, nullptr, [](TFindOptions& options, std::string_view) {
       options.SimilarPictures = true;
       return std::string();
     }},
    {"similarity", 0, "LEVEL", [](TFindOptions& options, std::string_view value) {
       if (const auto level = SimilarityOfName(value)) {
         options.Similarity = *level;
         return std::string();
       }
       std::string names;
       for (TSimilarity level : kSimilarityLevels) names += std::string(names.empty() ? "" : ", ") + SimilarityName(level);
       return "invalid LEVEL " + Shown(value) + " (one of " + names + ")";
     }},
    {"help", 'h', nullptr, nullptr, nullptr, TCommandLine::TAction::Help},
    {"version", 'v', nullptr, nullptr, nullptr, TCommandLine::TAction::Version},
};
constexpr size_t kOptionCount = std::size(kOptions);

// Pairs of options that cannot be used together, and why when it is not
// plain; the first pair given is the one reported.
struct TConflict {
  // Both names are written without dashes and must match a Long in kOptions exactly: IndexOf would
  // give kOptionCount otherwise, and bitset::test throws std::out_of_range for it.
  const char* First;
  const char* Second;
  const char* Why;
};
// Searched from the top, so the order of rows decides the message: --null, --json and --summarize
// together are reported as --null against --json.
const TConflict kConflicts[] = {
    {"null", "json", nullptr},
    {"summarize", "json", "--summarize writes the summary alone"},
    {"summarize", "null", "--summarize writes the summary alone"},
    {"summary", "summarize", "--summarize writes the summary alone, on stdout"},
    {"summarize", "omit-first", "--summarize lists no file"},
    {"summarize", "sizes", "--summarize lists no file"},
    {"omit-first", "json", "--json always holds every file of a group"},
    {"sizes", "json", "--json always holds every size"},
    {"sizes", "null", "--null writes names only"},
    {"quiet", "progress", nullptr},
    {"quiet", "summary", "--quiet leaves only errors on stderr"},
};

size_t IndexOf(std::string_view name) {
  for (size_t k = 0; k < kOptionCount; ++k)
    if (name == kOptions[k].Long) return k;
  return kOptionCount;
}

const TOption* FindLong(std::string_view name) {
  const size_t k = IndexOf(name);
  return k < kOptionCount ? &kOptions[k] : nullptr;
}

// Rows without a short name hold 0; the test for it keeps a NUL byte as c from matching the first
// of them.
const TOption* FindShort(char c) {
  for (const TOption& option : kOptions)
    if (option.Short != 0 && option.Short == c) return &option;
  return nullptr;
}

// The first pair of given options that cannot be used together, as a
// message; "" when there is none.
std::string ConflictIn(const std::bitset<kOptionCount>& given) {
  for (const TConflict& conflict : kConflicts) {
    // A pair counts only when both bits are set. A bit cleared through Undoes no longer does, so
    // --quiet --progress --no-progress passes.
    if (!given.test(IndexOf(conflict.First)) || !given.test(IndexOf(conflict.Second))) continue;
    std::string message = std::string("options '--") + conflict.First + "' and '--" + conflict.Second +
                          "' cannot be used together";
    if (conflict.Why) message += std::string(": ") + conflict.Why;
    return message;
  }
  return {};
}

// Starts from a new TCommandLine, so nothing of the options read before the error reaches the
// caller.
TCommandLine Usage(std::string message) {
  TCommandLine line;
  line.Action = TCommandLine::TAction::UsageError;
  line.Error = std::move(message);
  return line;
}

}  // namespace

// Takes an optional unit letter off the end, reads the digits and multiplies. bytes is written
// only in the last step, so it keeps its value on any failure. "1K" gives unit 1024 and value 1,
// hence 1024; "K" alone, "-5", "1.5M" and "1KK" are refused.
bool ParseSize(std::string_view text, int64_t& bytes) {
  if (text.empty()) return false;
  int64_t unit = 1;
  switch (text.back()) {
    case 'K': case 'k': unit = int64_t(1) << 10; break;
    case 'M': case 'm': unit = int64_t(1) << 20; break;
    case 'G': case 'g': unit = int64_t(1) << 30; break;
    case 'T': case 't': unit = int64_t(1) << 40; break;
  }
  if (unit != 1) text.remove_suffix(1);
  if (text.empty()) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Tests before multiplying, as signed overflow is undefined. INT64_MAX ends in 807: with
    // 922337203685477580 read so far, a next digit 7 still fits, while for 8 the limit is
    // 922337203685477579 and the text is refused.
    if (value > (INT64_MAX - (c - '0')) / 10) return false;
    value = value * 10 + (c - '0');
  }
  // The division does the same for the unit: for T the limit is 8388607, so "8388607T" passes and
  // "8388608T" does not.
  if (value > INT64_MAX / unit) return false;
  bytes = value * unit;
  return true;
}

// Walks the arguments once with i, which apply also moves when an option takes the next argument
// as its value. Both lambdas return true to mean that line is the final answer and must be
// returned as it is.
TCommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  TCommandLine line;
  line.Action = TCommandLine::TAction::Search;
  bool optionsDone = false;
  std::bitset<kOptionCount> given;
  size_t i = 0;
  const auto fail = [&](std::string message) {
    line = Usage(std::move(message));
    return true;
  };
  // Applies option, its value taken from inlineValue or else, when it
  // needs one, from the next argument. Returns true when the parse ends
  // here (an error, or --help or --version).
  const auto apply = [&](const TOption& option, const std::string& name,
                         std::optional<std::string_view> inlineValue) {
    std::string_view value;
    if (option.ValueName && inlineValue) {
      value = *inlineValue;
    } else if (option.ValueName) {
      if (i + 1 >= args.size()) return fail("option " + name + " needs a " + option.ValueName);
      // Moves the outer loop's index past the value, whatever it looks like: in "--exclude --json"
      // the GLOB is "--json".
      value = args[++i];
    } else if (inlineValue) {
      // Reached only from the long form, as in "--json=x" or "--json="; a bundle passes a rest
      // only to options that take a value.
      return fail("option " + name + " takes no value");
    }
    // Must come before the call of Apply, which is nullptr for these rows. The later checks are
    // skipped too, so --help works without a FOLDER.
    if (option.Acts != TCommandLine::TAction::Search) {
      line.Action = option.Acts;
      return true;
    }
    if (std::string error = option.Apply(line.Options, value); !error.empty()) return fail(std::move(error));
    // The distance from the table's start is the option's index. This needs option to be a
    // reference into kOptions, as FindLong and FindShort provide.
    given.set(size_t(&option - kOptions));
    if (option.Undoes) given.reset(IndexOf(option.Undoes));
    return false;
  };

  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The size test comes before arg[0] is read. It also sends "-" and the empty argument down
    // this branch, and after "--" even "-x" is a FOLDER.
    if (optionsDone || arg.size() < 2 || arg[0] != '-') {
      if (arg.empty()) return Usage("a FOLDER may not be empty");
      line.Options.Folders.emplace_back(arg);
    } else if (arg == "--") {
      optionsDone = true;
    } else if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      // The "=" cannot stand before index 2, so equals - 2 does not wrap. "--min-size=1K" has it
      // at 10, and the name takes 8 characters from index 2. Only the first "=" splits:
      // "--exclude=a=b" has the value "a=b".
      const TOption* option = FindLong(arg.substr(2, equals == arg.npos ? arg.npos : equals - 2));
      if (!option) return Usage("unknown option " + Shown(arg.substr(0, equals)));
      std::optional<std::string_view> inlineValue;
      // An empty value after "=" is still a value, unlike std::nullopt, so "--max-size=" fails as
      // an invalid size and does not take the next argument.
      if (equals != arg.npos) inlineValue = arg.substr(equals + 1);
      if (apply(*option, Shown(std::string("--") + option->Long), inlineValue)) return line;
    } else {
      // A bundle of short options; one that takes a value takes the rest.
      for (size_t k = 1; k < arg.size(); ++k) {
        const TOption* option = FindShort(arg[k]);
        const std::string name = Shown(std::string("-") + arg[k]);
        if (!option) return Usage("unknown option " + name);
        std::optional<std::string_view> rest;
        // "-xG10K" sets x, then G takes "10K". With G as the last character rest holds nothing and
        // apply turns to the next argument.
        if (option->ValueName && k + 1 < arg.size()) rest = arg.substr(k + 1);
        if (apply(*option, name, rest)) return line;
        if (rest) break;
      }
    }
  }
  // These checks look at the final state, hence after the loop. The first that fails gives the
  // message, so a clash is named before a missing FOLDER.
  if (std::string conflict = ConflictIn(given); !conflict.empty()) return Usage(std::move(conflict));
  const TFindOptions& o = line.Options;
  // ParseSize yields nothing negative, so a maximum below 0 is one that was not given and sets no
  // limit here. Equal sizes pass.
  if (o.Filter.MaxSize >= 0 && o.MinSize > o.Filter.MaxSize)
    return Usage("the minimum size (" + std::to_string(o.MinSize) + " bytes) is larger than the maximum size (" +
                 std::to_string(o.Filter.MaxSize) + " bytes): no file could be found");
  // Similarity has a default, so only the bit shows that a LEVEL was named.
  if (given.test(IndexOf("similarity")) && !o.SimilarPictures)
    return Usage("option '--similarity' needs '--similar-pictures'");
  if (line.Options.Folders.empty()) return Usage("no FOLDER given");
  return line;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  // Starts at 1 to leave out the program's name. The views point into argv, which has to last
  // until the call returns.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

std::string UsageText() {
  // A raw string: backslashes and line breaks print as they stand, and a closing parenthesis
  // directly followed by a double quote would end the text early.
  return std::string("Usage: ") + kFindProgram + R"( [OPTION]... FOLDER...
Finds files with identical content in the FOLDERs and below them.

What is searched:
  -G, --min-size SIZE  only files of at least SIZE bytes; SIZE may end with
                       K, M, G or T (x 1024 each: 1K = 1024, 1M = 1048576)
  -L, --max-size SIZE  only files of at most SIZE bytes (SIZE as above)
      --exclude GLOB   leave out the files and folders GLOB matches (see
                       below); give it again for each further pattern
  -x, --one-file-system  do not enter folders on another file system than
                       the FOLDER they are found under
  -A, --no-hidden      leave out files and folders whose names start with .
      --hidden         search them too (the default)

What is written:
  -0, --null           write each path followed by a NUL byte and end each
                       group with one more NUL (an empty name); no size lines
      --json           write the result as JSON (described below)
  -f, --omit-first     leave out the first file of each group
  -S, --sizes          write each file's size in bytes and a tab before its
                       path
  -M, --summary        after the report, write a summary line on stderr
  -m, --summarize      write the summary line alone, on stdout
      --progress       always show a progress line on stderr
      --no-progress    never show one (by default it is shown when stderr
                       is a terminal)
  -q, --quiet          no progress line; nothing on stderr but errors
      --similar-pictures  find pictures that look alike instead of identical
                       files (described below)
      --similarity LEVEL  how alike pictures must be: nearly-the-same,
                       very-alike, alike (the default) or loosely-alike
  -h, --help           show this help and exit
  -v, --version        show the version and exit

Each group of identical files is a line with the file size, then one line
per file: two blanks and its path. Groups come largest first. In a path,
control characters, bytes that are not UTF-8 and invisible direction marks
are written as \xNN (one per byte, upper-case hex) and a backslash as \\,
so each line is one file; bash's printf '%b' gives back the path's bytes.
Symbolic links and special files are not followed or read; a file reached
under several names (hard links) is listed once.

A GLOB without "/" matches the name of a file or folder at any depth; a
GLOB with "/" matches its path below the FOLDER it was found under (a
leading "/" only ties it to the FOLDER's top). "*" matches any bytes but
"/", "?" one byte, "[...]" one byte of a set ("[!...]" one not in it), and
"\" takes the next byte as it is. A GLOB ending in "/" matches folders
only. Names are compared byte by byte (case counts); a folder left out is
not entered. A FOLDER named on the command line is always searched.

The summary line reads "G groups, F files, B bytes to free": G groups of
identical files, F files in them, and B bytes that removing all but one
file of each group would free. It counts every file, also those that
--omit-first leaves out.

--json writes one object: "format": "quillmere-result", "version": 1,
"program", "search" ("folders", "min_size", "max_size" (null for no
limit), "exclude" (the GLOBs, each written as a path is),
"one_file_system", "hidden", "unreadable": the folders (ending with /) and
files that could not be read, each with "path" and "error"), "groups" (each with "size" and
"files") and "commands" (empty). Each file has "path", "size",
"device", "inode", "mtime" and "ctime" (each time as "sec" and "nsec").
A path is a JSON string when it is valid UTF-8, otherwise an array of its
byte values; paths are absolute (a relative FOLDER is taken from the
current folder) and plain ("." parts and "//" are left out). It always
holds every file: --omit-first and --sizes do not apply to it. With
--similar-pictures each group also has "kind": "similar", its files each
their own "size", and each file "distance", "width", "height" and
"format" as the text lines give them.

--similar-pictures takes the files named as pictures (JPEG, PNG, WebP,
HEIC/HEIF/AVIF, BMP, GIF, TIFF and camera RAW extensions, in any case) and
reads each by its content. Each group is a line "N pictures", then one
line per picture: two blanks, its distance from the group's first picture
(bits of their 64-bit perceptual hashes that differ), a tab, its width x
height as shown (after its EXIF orientation), a tab, its format, a tab and
its path (with --sizes, its size and a tab before the path). The first
picture of a group has the largest dimensions, then the largest file; every
other lies within the LEVEL's distance of it. Pictures that cannot be
decoded are named on stderr with the reason. Hashes are kept in
$XDG_CACHE_HOME/quillmere/pictures.sqlite (~/.cache/quillmere/ without it),
so that a second search reads only pictures that changed. The summary line
counts the bytes of all but the first picture of each group.

A folder that cannot be read is named on stderr and left out; the search
goes on. Ctrl-C stops the search; a second Ctrl-C ends the program at once.

Exit status: 0 done, 1 a folder could not be read (wholly or in part) or
the report could not be written, 2 bad usage, 130 stopped by Ctrl-C.
)";
}
