// quillmere-find: the duplicate search from the command line.
#include <cstdio>
#include <unistd.h>

#include "cli/CommandLine.h"
#include "cli/FindRun.h"
#include "cli/Interrupt.h"
#include "pictures/SimilarPictures.h"
#include "search/Search.h"

// Help and version exit with 0, or 1 when stdout cannot be flushed; a usage error exits with 2 and
// its reason on stderr; a search exits with whatever RunFind returns.
int main(int argc, char** argv) {
  // First, so that an early Ctrl-C also ends cleanly.
  InstallInterruptHandler();

  const TCommandLine line = ParseCommandLine(argc, argv);
  switch (line.Action) {
    case TCommandLine::TAction::Help:
      std::fputs(UsageText().c_str(), stdout);
      // The text may still sit in stdio's buffer, so a write failure such as a full disk may first
      // show in this flush.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case TCommandLine::TAction::Version:
      std::printf("%s %s\n", kFindProgram, kFindVersion);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case TCommandLine::TAction::UsageError:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kFindProgram, line.Error.c_str(),
                   kFindProgram);
      return 2;
    case TCommandLine::TAction::Search: break;
  }
  TFindStreams streams;
  streams.ShowProgress = ShowsProgress(line.Options, ::isatty(STDERR_FILENO) == 1);
  return RunFind(line.Options, RunSearch, streams, RunSimilarPictures);
}
