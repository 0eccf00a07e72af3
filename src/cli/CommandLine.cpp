#include "cli/CommandLine.h"

#include <optional>

#include "diverse/Diverse.h"

namespace {

// An argument as the error message shows it: one line, every byte visible.
std::string Shown(std::string_view arg) { return "'" + EscapePath(arg, TBackslashes::Always) + "'"; }

std::string SetFormat(TCommandLine& line, TOutputFormat format) {
  if (line.Options.Format != TOutputFormat::Text && line.Options.Format != format)
    return "options '--null' and '--json' cannot be used together";
  line.Options.Format = format;
  return {};
}

struct TOption {
  const char* Long;
  char Short;               // 0: none
  const char* ValueName;    // nullptr: takes no value
  // Applies the option; returns an error, or "" when all is well.
  std::string (*Apply)(TCommandLine& line, std::string_view value);
};

const TOption kOptions[] = {
    {"help", 'h', nullptr, [](TCommandLine& line, std::string_view) {
       line.Action = TCommandLine::TAction::Help;
       return std::string();
     }},
    {"version", 0, nullptr, [](TCommandLine& line, std::string_view) {
       line.Action = TCommandLine::TAction::Version;
       return std::string();
     }},
    {"min-size", 0, "SIZE", [](TCommandLine& line, std::string_view value) {
       if (ParseSize(value, line.Options.MinSize)) return std::string();
       return "invalid size " + Shown(value) + " (bytes, or a number followed by K or M)";
     }},
    {"null", '0', nullptr, [](TCommandLine& line, std::string_view) {
       return SetFormat(line, TOutputFormat::Null);
     }},
    {"json", 0, nullptr, [](TCommandLine& line, std::string_view) {
       return SetFormat(line, TOutputFormat::Json);
     }},
};

const TOption* FindLong(std::string_view name) {
  for (const TOption& option : kOptions)
    if (name == option.Long) return &option;
  return nullptr;
}

const TOption* FindShort(char c) {
  for (const TOption& option : kOptions)
    if (option.Short != 0 && option.Short == c) return &option;
  return nullptr;
}

TCommandLine Usage(std::string message) {
  TCommandLine line;
  line.Action = TCommandLine::TAction::UsageError;
  line.Error = std::move(message);
  return line;
}

}  // namespace

bool ParseSize(std::string_view text, int64_t& bytes) {
  if (text.empty()) return false;
  int64_t unit = 1;
  const char last = text.back();
  if (last == 'K' || last == 'k') unit = 1024;
  else if (last == 'M' || last == 'm') unit = 1048576;
  if (unit != 1) text.remove_suffix(1);
  if (text.empty()) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (value > (INT64_MAX - (c - '0')) / 10) return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT64_MAX / unit) return false;
  bytes = value * unit;
  return true;
}

TCommandLine ParseCommandLine(const std::vector<std::string_view>& args) {
  TCommandLine line;
  line.Action = TCommandLine::TAction::Search;
  bool optionsDone = false;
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
      value = args[++i];
    } else if (inlineValue) {
      return fail("option " + name + " takes no value");
    }
    if (std::string error = option.Apply(line, value); !error.empty()) return fail(std::move(error));
    return line.Action != TCommandLine::TAction::Search;
  };

  for (; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsDone || arg.size() < 2 || arg[0] != '-') {
      if (arg.empty()) return Usage("a FOLDER may not be empty");
      line.Options.Folders.emplace_back(arg);
    } else if (arg == "--") {
      optionsDone = true;
    } else if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      const TOption* option = FindLong(arg.substr(2, equals == arg.npos ? arg.npos : equals - 2));
      if (!option) return Usage("unknown option " + Shown(arg.substr(0, equals)));
      std::optional<std::string_view> inlineValue;
      if (equals != arg.npos) inlineValue = arg.substr(equals + 1);
      if (apply(*option, Shown(std::string("--") + option->Long), inlineValue)) return line;
    } else {
      // A bundle of short options; one that takes a value takes the rest.
      for (size_t k = 1; k < arg.size(); ++k) {
        const TOption* option = FindShort(arg[k]);
        const std::string name = Shown(std::string("-") + arg[k]);
        if (!option) return Usage("unknown option " + name);
        std::optional<std::string_view> rest;
        if (option->ValueName && k + 1 < arg.size()) rest = arg.substr(k + 1);
        if (apply(*option, name, rest)) return line;
        if (rest) break;
      }
    }
  }
  if (line.Options.Folders.empty()) return Usage("no FOLDER given");
  return line;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseCommandLine(args);
}

std::string UsageText() {
  return std::string("Usage: ") + kFindProgram + R"( [OPTION]... FOLDER...
Finds files with identical content in the FOLDERs and below them.

      --min-size SIZE  only files of at least SIZE bytes; SIZE may end
                       with K (x 1024) or M (x 1048576)
  -0, --null           write each path followed by a NUL byte and end each
                       group with one more NUL (an empty name); no size lines
      --json           write the result as JSON (described below)
  -h, --help           show this help and exit
      --version        show the version and exit

Each group of identical files is a line with the file size, then one line
per file: two blanks and its path. Groups come largest first. In a path,
control characters, bytes that are not UTF-8 and invisible direction marks
are written as \xNN (one per byte, upper-case hex) and a backslash as \\,
so each line is one file; bash's printf '%b' gives back the path's bytes.
Symbolic links and special files are not followed or read; a file reached
under several names (hard links) is listed once.

--json writes one object: "format": "quillmere-result", "version": 1,
"program", "search" ("folders", "min_size", "unreadable": the folders that
could not be read, each with "path" and "error"), "groups" (each with
"size" and "files") and "commands" (empty). Each file has "path", "size",
"device", "inode", "mtime" and "ctime" (each time as "sec" and "nsec").
A path is a JSON string when it is valid UTF-8, otherwise an array of its
byte values; paths are absolute (a relative FOLDER is taken from the
current folder).

A folder that cannot be read is named on stderr and left out; the search
goes on. Ctrl-C stops the search; a second Ctrl-C ends the program at once.

Exit status: 0 done, 1 a folder could not be read (wholly or in part) or
the report could not be written, 2 bad usage, 130 stopped by Ctrl-C.
)";
}
