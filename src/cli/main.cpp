// quillmere-find: the duplicate search from the command line.
//
// Prints every group of identical files, largest first: the size, then each
// file's path after two blanks, one per line, paths as raw bytes.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "diverse/FormatSize.h"
#include "search/Grouping.h"
#include "search/Search.h"

namespace {

constexpr const char* kProgram = "quillmere-find";
constexpr const char* kVersion = "1.2";

constexpr int kExitOk = 0;
constexpr int kExitTrouble = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

volatile std::sig_atomic_t gStopRequested = 0;

void OnInterrupt(int) { gStopRequested = 1; }

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: %s [--min-size SIZE] FOLDER...\n"
               "Finds files with identical content in the FOLDERs and below them.\n"
               "\n"
               "  --min-size SIZE  only files of at least SIZE bytes; SIZE may end\n"
               "                   with K (x 1024) or M (x 1048576)\n"
               "  --help           show this help and exit\n"
               "  --version        show the version and exit\n"
               "\n"
               "Each group of identical files is a line with the file size, then one\n"
               "line per file: two blanks and its path. Groups come largest first.\n"
               "Symbolic links and special files are not followed or read; a file\n"
               "reached under several names (hard links) is listed once.\n"
               "\n"
               "Exit status: 0 done, 1 a FOLDER could not be searched or the report\n"
               "could not be written, 2 bad usage, 130 stopped by Ctrl-C.\n",
               kProgram);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram,
               message.c_str(), kProgram);
  return kExitUsage;
}

// Bytes, or a number followed by K or M. False for anything else or a
// value beyond 64 bits.
bool ParseSize(std::string_view text, int64_t& bytes) {
  if (text.empty()) return false;
  int64_t unit = 1;
  char last = text.back();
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

// Progress on stderr when it is a terminal; Ctrl-C turns into EMyStop.
class TCliProgress : public TSearchProgress {
 public:
  explicit TCliProgress(bool show) : Show_(show) {}

  void BeginStep(int step) override {
    Step_ = step;
    Draw(true);
  }
  void SetRange(int maximum) override { Max_ = maximum; Pos_ = 0; }
  void SetPosition(int position) override { Pos_ = position; }
  int Position() const override { return Pos_; }
  int Maximum() const override { return Max_; }
  void Pump() override {
    if (gStopRequested) throw EMyStop();
    Draw(false);
  }

  void Clear() {
    if (Shown_) std::fputs("\r\033[K", stderr);
    Shown_ = false;
  }

 private:
  void Draw(bool force) {
    if (!Show_) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    int64_t ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    if (!force && ms - LastMs_ < 100) return;
    LastMs_ = ms;
    static const char* const kSteps[] = {"", "Scanning folders", "Computing checksums",
                                         "Comparing files"};
    const char* label = (Step_ >= 1 && Step_ <= 3) ? kSteps[Step_] : "";
    int percent = Max_ ? int(int64_t(Pos_) * 100 / Max_) : 0;
    std::fprintf(stderr, "\r\033[K%d/3 %s... %d%%", Step_, label, percent);
    std::fflush(stderr);
    Shown_ = true;
  }

  bool Show_;
  bool Shown_ = false;
  int Step_ = 0;
  int Max_ = 0;
  int Pos_ = 0;
  int64_t LastMs_ = 0;
};

bool WriteReport(const TFileList& list) {
  std::string out;
  out.reserve(1 << 20);
  auto flush = [&] {
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return false;
    out.clear();
    return true;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    if (i == 0 || list[i].Group != list[i - 1].Group) {
      out += FormatSize(list[i].Size);
      out += '\n';
    }
    out += "  ";
    out += *list[i].Path;
    out += list[i].Name;
    out += '\n';
    if (out.size() >= (1 << 20) && !flush()) return false;
  }
  return flush() && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Installed first, so that an early Ctrl-C also ends cleanly.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);

  int64_t minSize = 0;
  std::vector<std::string> folders;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsDone = true;
      } else if (arg == "--help" || arg == "-h") {
        PrintUsage(stdout);
        return kExitOk;
      } else if (arg == "--version") {
        std::printf("%s %s\n", kProgram, kVersion);
        return kExitOk;
      } else if (arg == "--min-size" || arg.starts_with("--min-size=")) {
        std::string_view value;
        if (arg == "--min-size") {
          if (i + 1 >= argc) return UsageError("option '--min-size' needs a SIZE");
          value = argv[++i];
        } else {
          value = arg.substr(std::strlen("--min-size="));
        }
        if (!ParseSize(value, minSize))
          return UsageError("invalid size '" + std::string(value) +
                            "' (bytes, or a number followed by K or M)");
      } else {
        return UsageError("unknown option '" + std::string(arg) + "'");
      }
      continue;
    }
    folders.emplace_back(arg);
  }
  if (folders.empty()) return UsageError("no FOLDER given");

  int status = kExitOk;
  std::vector<std::string> searched;
  for (std::string& folder : folders) {
    struct stat st;
    const char* reason = nullptr;
    if (::stat(folder.c_str(), &st) != 0) reason = std::strerror(errno);
    else if (!S_ISDIR(st.st_mode)) reason = "not a folder";
    if (reason) {
      std::fprintf(stderr, "%s: cannot search '%s': %s\n", kProgram, folder.c_str(), reason);
      status = kExitTrouble;
      continue;
    }
    if (folder.back() != '/') folder.push_back('/');
    searched.push_back(std::move(folder));
  }

  TCliProgress progress(::isatty(STDERR_FILENO) == 1);
  TFileList list;
  try {
    RunSearch(searched, minSize, list, progress);
  } catch (const EMyStop&) {
    progress.Clear();
    std::fprintf(stderr, "%s: stopped\n", kProgram);
    return kExitStopped;
  }
  progress.Clear();
  OrderGroupsLargestFirst(list);
  if (!WriteReport(list)) {
    std::fprintf(stderr, "%s: cannot write the report: %s\n", kProgram, std::strerror(errno));
    return kExitTrouble;
  }
  return status;
}
