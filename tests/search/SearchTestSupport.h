#pragma once
// Helpers for the search engine tests: a progress that records what the
// engine reports and can stop it, fixture files, and CRC-32 forging.

#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <utility>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "search/Checksum.h"
#include "search/FileItem.h"
#include "search/FirstBlock.h"
#include "search/Scan.h"
#include "search/SearchProgress.h"

// The clock of the timed pump calls (TPumpTimer) stands still in these
// tests, so that pump counts are those the work itself owes, however slow
// the machine; a TSteppingPumpClock moves it.
inline int64_t gPumpClockMs = 0;
inline int64_t gPumpClockStepMs = 0;
inline int64_t gPumpClockReads = 0;
inline int64_t TestPumpClock() {
  ++gPumpClockReads;
  return gPumpClockMs += gPumpClockStepMs;
}
[[maybe_unused]] static const bool kPumpClockInstalled = (SetPumpClockForTesting(&TestPumpClock), true);

// While alive, every read of the pump clock moves it on by stepMs, as if
// each unit of work between two reads took that long.
class TSteppingPumpClock {
 public:
  explicit TSteppingPumpClock(int64_t stepMs) {
    gPumpClockStepMs = stepMs;
    gPumpClockReads = 0;
  }
  ~TSteppingPumpClock() { gPumpClockStepMs = 0; }
  TSteppingPumpClock(const TSteppingPumpClock&) = delete;
  TSteppingPumpClock& operator=(const TSteppingPumpClock&) = delete;
  static int64_t Reads() { return gPumpClockReads; }
  // Moves the clock without a read, as a slow system call would.
  static void Advance(int64_t ms) { gPumpClockMs += ms; }
};

// While alive, walks read no file ahead of step 2, so that a test may
// change files between the walk and step 2, or see step 2 read them all.
class TNoSmallFileReads {
 public:
  TNoSmallFileReads() { SetSmallFileReadsForTesting(false); }
  ~TNoSmallFileReads() { SetSmallFileReadsForTesting(true); }
  TNoSmallFileReads(const TNoSmallFileReads&) = delete;
  TNoSmallFileReads& operator=(const TNoSmallFileReads&) = delete;
};

// Records ranges, positions, steps, pump calls and folders reported
// unreadable; throws EMyStop at the pump call number StopAt (1-based;
// 0 = never).
class TRecordingProgress : public TSearchProgress {
 public:
  void BeginStep(int step) override {
    Steps.push_back(step);
    StepOfPumps.push_back(0);
  }
  void SetRange(int maximum) override {
    Max = maximum;
    Pos = 0;
    Ranges.push_back(maximum);
  }
  void SetPosition(int position) override {
    Pos = position;
    Positions.push_back(position);
    PumpsAtPosition.push_back(Pumps);
  }
  int Position() const override { return Pos; }
  int Maximum() const override { return Max; }
  void Pump() override {
    ++Pumps;
    if (!StepOfPumps.empty()) ++StepOfPumps.back();
    if (StopAt != 0 && Pumps == StopAt) throw EMyStop();
  }
  void FolderUnreadable(const std::string& folder, int error) override {
    Unreadable.emplace_back(folder, error);
  }

  int Max = 0, Pos = 0, Pumps = 0, StopAt = 0;
  std::vector<int> Steps, StepOfPumps, Ranges, Positions, PumpsAtPosition;
  std::vector<std::pair<std::string, int>> Unreadable;
};

inline std::string Bytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = char(gen() & 0xFF);
  return s;
}

// A fixture tree in a temporary folder; paths are relative to its root.
class TTree {
 public:
  TTree() { EXPECT_TRUE(Dir_.isValid()); Root_ = Dir_.path().toStdString() + "/"; }
  // Names that are not UTF-8 defeat QTemporaryDir's own removal. Never
  // reaches into a file system mounted inside the tree.
  ~TTree() {
    ::nftw(Root_.c_str(), [](const char* path, const struct stat*, int, struct FTW* ftw) {
      if (ftw->level > 0) ::remove(path);
      return 0;
    }, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
  }
  const std::string& Root() const { return Root_; }
  std::string Path(const std::string& rel) const { return Root_ + rel; }

  void Folder(const std::string& rel) const {
    std::string p = Root_;
    for (size_t i = 0; i <= rel.size(); ++i) {
      if (i == rel.size() || rel[i] == '/') {
        ::mkdir(p.c_str(), 0755);
        if (i == rel.size()) break;
      }
      p += rel[i];
    }
  }
  // Writes content to rel, making its folders.
  void File(const std::string& rel, const std::string& content) const {
    auto slash = rel.rfind('/');
    if (slash != std::string::npos) Folder(rel.substr(0, slash));
    int fd = ::open(Path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << rel;
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    ::close(fd);
  }
  // A file of size bytes without content on disk.
  void Sparse(const std::string& rel, int64_t size) const {
    int fd = ::open(Path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }

 private:
  QTemporaryDir Dir_;
  std::string Root_;
};

// The byte table of the register (reflected, polynomial 0xEDB88320).
inline const uint32_t* CRCTable() {
  static const auto table = [] {
    std::array<uint32_t, 256> entry{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      entry[i] = c;
    }
    return entry;
  }();
  return table.data();
}

// Four bytes that, appended to data whose CRC register is r, bring the
// register to target.
inline std::string ForgeCrc(uint32_t r, uint32_t target) {
  const uint32_t* table = CRCTable();
  int top[256];
  for (int i = 0; i < 256; ++i) top[table[i] >> 24] = i;
  // After four bytes the register is T[i0]>>24 ^ T[i1]>>16 ^ T[i2]>>8 ^ T[i3]
  // for the table indices used; find them from the top byte down.
  int index[4];
  uint32_t t = target;
  for (int k = 3; k >= 0; --k) {
    index[k] = top[t >> 24];
    t = (t ^ table[index[k]]) << 8;
  }
  std::string out(4, '\0');
  for (int k = 0; k < 4; ++k) {
    unsigned char b = (r ^ uint32_t(index[k])) & 0xFF;
    out[size_t(k)] = char(b);
    r = (r >> 8) ^ table[(r ^ b) & 0xFF];
  }
  return out;
}

// One folder on its own.
inline void ScanFolder(const std::string& folder, int64_t minSize, TFileList& list, TSearchProgress& progress,
                       const TScanFilter& filter = {}) {
  TFolderScan(minSize, filter, list, progress).ScanFolder(folder);
}

// The register updated one byte at a time through the table: the plain
// form that the engine's UpdateCRC32Fast must agree with.
inline uint32_t UpdateCRC32(uint32_t r, const void* buf, size_t len) {
  if (!buf || len == 0) return r;
  const uint32_t* entry = CRCTable();
  const unsigned char* p = static_cast<const unsigned char*>(buf);
  for (size_t i = 0; i < len; ++i) r = (r >> 8) ^ entry[(r ^ p[i]) & 0xFF];
  return r;
}

inline uint32_t Crc(const std::string& s, uint32_t r = kCrcStart) {
  return UpdateCRC32(r, s.data(), s.size());
}

// A tree of many files of few sizes: copies, files that differ in their
// first block, their last block or between, forged CRC collisions of equal
// and of other sizes, empty files, hard links.
inline void HostileTree(const TTree& tree, uint32_t seed) {
  std::mt19937 gen(seed);
  const size_t sizes[] = {0, 1, 700, kPrefixSize, kPrefixSize + 1, kPrefixSize + 4, 2 * kPrefixSize + 3,
                          3 * kPrefixSize, 300000};
  int count = 0;
  for (size_t size : sizes) {
    const int bases = 1 + int(gen() % 3);
    for (int b = 0; b < bases; ++b) {
      const std::string base = Bytes(size, gen());
      const int variants = 1 + int(gen() % 6);
      for (int v = 0; v < variants; ++v) {
        std::string content = base;
        switch (gen() % 6) {
          case 0: case 1: break;  // a copy
          case 2: if (size) content[gen() % std::min(size, kPrefixSize)] ^= 1; break;
          case 3: if (size) content[size - 1 - gen() % std::min<size_t>(size, 70000)] ^= 1; break;
          case 4: if (size) content[gen() % size] ^= char(1 + gen() % 255); break;
          case 5:
            // Same key, other content (the last four bytes forged).
            if (size >= 8) {
              std::string other = Bytes(size - 4, gen());
              if (gen() % 2) other.replace(0, std::min(other.size(), kPrefixSize), base, 0, std::min(other.size(), kPrefixSize));
              content = other + ForgeCrc(Crc(other), Crc(base));
            }
            break;
        }
        tree.File("d" + std::to_string(gen() % 4) + "/f" + std::to_string(count++), content);
      }
    }
  }
  // A forged collision of another size, and a hard link.
  const std::string a = Bytes(5000, gen());
  const std::string longer = Bytes(6000, gen());
  tree.File("x/a1", a);
  tree.File("x/a2", a);
  tree.File("x/longer1", longer + ForgeCrc(Crc(longer), Crc(a)));
  tree.File("x/longer2", longer + ForgeCrc(Crc(longer), Crc(a)));
  ASSERT_EQ(::link(tree.Path("x/a1").c_str(), tree.Path("x/a1_link").c_str()), 0);
}
