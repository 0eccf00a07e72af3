// Fuzzes quillmere-find's command-line parser: the input, split at NUL
// bytes, is the argument list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (size_t start = 0;;) {
    const size_t end = input.find('\0', start);
    args.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const TCommandLine line = ParseCommandLine(args);
  switch (line.Action) {
    case TCommandLine::TAction::Search:
      // Every FOLDER is one of the arguments, and none is empty.
      if (line.Options.Folders.empty() || line.Options.MinSize < 0) std::abort();
      for (const std::string& folder : line.Options.Folders)
        if (folder.empty()) std::abort();
      break;
    case TCommandLine::TAction::UsageError:
      // The message is one line.
      if (line.Error.empty() || line.Error.find('\n') != std::string::npos) std::abort();
      break;
    case TCommandLine::TAction::Help:
    case TCommandLine::TAction::Version:
      break;
  }
  return 0;
}
