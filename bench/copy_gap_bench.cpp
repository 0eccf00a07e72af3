// The longest the window would go without its pump while one large file
// is copied: the time between two progress calls of CopyResultFile, and
// from the start to the first and from the last to the end (the flush).
// Usage: copy_gap_bench SOURCE_FOLDER DESTINATION_FOLDER [MiB]   (default 2048)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "results/FileOperations.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

// A file of real data (no holes), written in 8 MiB pieces of varied bytes.
bool WriteFile(const std::string& path, int64_t mib) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> piece(8 << 20);
  uint32_t x = 1;
  for (char& c : piece) c = char((x = x * 1664525u + 1013904223u) >> 24);
  for (int64_t done = 0; done < mib; done += 8) {
    piece[0] = char(done);
    if (::write(fd, piece.data(), piece.size()) != ssize_t(piece.size())) return ::close(fd), false;
  }
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SOURCE_FOLDER DESTINATION_FOLDER [MiB]\n", argv[0]);
    return 2;
  }
  const std::string source = std::string(argv[1]) + "/quillmere-copy-gap.bin";
  const std::string folder = argv[2];
  const int64_t mib = argc > 3 ? std::atoll(argv[3]) : 2048;
  std::printf("writing %lld MiB to %s ...\n", (long long)mib, source.c_str());
  if (!WriteFile(source, mib)) {
    std::perror("write");
    return 1;
  }
  TFileIdentity id;
  ReadFileIdentity(source, id);

  std::vector<TClock::time_point> calls;
  calls.reserve(size_t(mib) + 16);
  const TClock::time_point start = TClock::now();
  const TFileOpResult r = CopyResultFile(source, id, folder, nullptr, [&](int64_t, int64_t) {
    calls.push_back(TClock::now());
    return true;
  });
  const TClock::time_point end = TClock::now();
  ::unlink(source.c_str());
  const std::string copy = folder + "/quillmere-copy-gap.bin";
  ::unlink(copy.c_str());
  if (!r.Ok()) {
    std::fprintf(stderr, "copy failed: status %d, errno %d\n", int(r.Status), r.Errno);
    return 1;
  }
  double worst = 0;
  for (size_t i = 1; i < calls.size(); ++i) worst = std::max(worst, Seconds(calls[i] - calls[i - 1]));
  const double first = calls.empty() ? Seconds(end - start) : Seconds(calls.front() - start);
  const double last = calls.empty() ? 0 : Seconds(end - calls.back());
  const double total = Seconds(end - start);
  std::printf("copied %lld MiB in %.2f s (%.0f MiB/s), %zu progress calls\n", (long long)mib, total,
              double(mib) / total, calls.size());
  std::printf("worst gap between calls %.3f s; start to first call %.3f s; last call to end %.3f s\n",
              worst, first, last);
  std::printf("worst gap overall %.3f s (target under 0.2 s)\n", std::max({worst, first, last}));
  return 0;
}
