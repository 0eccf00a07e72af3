// The figures a search tells beside its bar: the files the walk has found,
// the bytes step 2 has read of those it expects to read, and the time left
// estimated from them.
#include <atomic>
#include <thread>

#include "search/Checksum.h"
#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

// Records the figures with the step each came in, and whether any call of
// progress came from another thread than the one that made the object.
class TFiguresProgress : public TRecordingProgress {
 public:
  struct TBytes {
    int64_t Done, ToRead;
  };
  void BeginStep(int step) override {
    Check();
    TRecordingProgress::BeginStep(step);
  }
  void SetRange(int maximum) override {
    Check();
    TRecordingProgress::SetRange(maximum);
  }
  void SetPosition(int position) override {
    Check();
    TRecordingProgress::SetPosition(position);
  }
  void Pump() override {
    Check();
    TRecordingProgress::Pump();
  }
  void FilesFound(int64_t count) override {
    Check();
    Found.push_back(count);
    FoundInStep.push_back(Steps.empty() ? 0 : Steps.back());
  }
  void Bytes(int64_t done, int64_t toRead) override {
    Check();
    Read.push_back({done, toRead});
    PumpsAtBytes.push_back(Pumps);
    ReadInStep.push_back(Steps.empty() ? 0 : Steps.back());
  }

  std::vector<int64_t> Found;
  std::vector<int> FoundInStep, ReadInStep, PumpsAtBytes;
  std::vector<TBytes> Read;
  std::atomic<int> OtherThread{0};

 private:
  void Check() {
    if (std::this_thread::get_id() != Owner_) ++OtherThread;
  }
  std::thread::id Owner_ = std::this_thread::get_id();
};

// Bytes of content read through the engine's read seam.
std::atomic<int64_t> gBytesRead{0};
ssize_t CountingPread(int fd, void* buf, size_t count, off_t offset) {
  const ssize_t got = ::pread(fd, buf, count, offset);
  if (got > 0) gBytesRead += got;
  return got;
}

// The figures only ever move forward: done grows, toRead shrinks, done
// never passes toRead.
void ExpectForwardOnly(const std::vector<TFiguresProgress::TBytes>& read) {
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_LE(read[i].Done, read[i].ToRead) << i;
    if (i == 0) continue;
    EXPECT_GE(read[i].Done, read[i - 1].Done) << i;
    EXPECT_LE(read[i].ToRead, read[i - 1].ToRead) << i;
  }
}

// The walk tells the number of files taken so far before each of its
// pumps; files below the size limit are not counted.
TEST(SearchFigures, TheWalkCountsTheFilesItTakes) {
  TTree tree;
  for (int i = 0; i < 6; ++i) tree.File("d" + std::to_string(i % 3) + "/f" + std::to_string(i), "content");
  tree.File("small", "x");
  TFileList list;
  TFiguresProgress progress;
  RunSearch({tree.Root()}, 2, list, progress);
  const std::vector<int64_t> expected{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(progress.Found, expected);
  for (int step : progress.FoundInStep) EXPECT_EQ(step, 1);
  EXPECT_EQ(progress.OtherThread, 0);
}

// Step 2 tells its bytes: every first block, then the files compared in
// step, the figure to read shrinking as files turn out different; at its
// end the bytes done are exactly those the engine read, and all it meant
// to read. Many small files bring the helper threads in, yet every call
// of progress stays on the caller's thread.
TEST(SearchFigures, StepTwoEndsWithEveryByteItMeantToRead) {
  TTree tree;
  const size_t large = 3 * 1048576 + 123;
  const std::string content = Bytes(large, 7);
  std::string early = content, late = content;
  early[10] ^= 1;                   // its first block tells it apart
  late[large - 1000] ^= 1;          // compared in step up to its last block
  tree.File("big1", content);
  tree.File("big2", content);
  tree.File("early", early);
  tree.File("late", late);
  for (int i = 0; i < 100; ++i) tree.File("small/" + std::to_string(i), Bytes(1000 + size_t(i % 50), uint32_t(i)));
  TFileList list;
  TFiguresProgress progress;
  gBytesRead = 0;
  int64_t readInStepTwo = -1;
  SetPreadForTesting(&CountingPread);
  {
    // The bytes read before step 3 (which reads small files again to verify them).
    struct TStepWatch : TFiguresProgress {
      int64_t* Seen;
      void BeginStep(int step) override {
        if (step == 3) *Seen = gBytesRead;
        TFiguresProgress::BeginStep(step);
      }
    } watch;
    watch.Seen = &readInStepTwo;
    RunSearch({tree.Root()}, 0, list, watch);
    progress.Read = watch.Read;
    progress.ReadInStep = watch.ReadInStep;
    EXPECT_EQ(watch.OtherThread, 0);
  }
  SetPreadForTesting(nullptr);

  ASSERT_FALSE(progress.Read.empty());
  for (int step : progress.ReadInStep) EXPECT_EQ(step, 2);
  ExpectForwardOnly(progress.Read);
  // At first every byte of every candidate may have to be read.
  int64_t all = 4 * int64_t(large);
  for (int i = 0; i < 100; ++i) all += 1000 + i % 50;
  EXPECT_EQ(progress.Read.front().ToRead, all);
  const auto last = progress.Read.back();
  EXPECT_EQ(last.Done, last.ToRead);
  // The figures count each byte once: the first blocks of the two copies,
  // read again to be compared in step, are not counted twice.
  EXPECT_EQ(last.Done + 2 * int64_t(kPrefixSize), readInStepTwo);
  // "early" is read no further than its first block.
  EXPECT_LT(last.ToRead, all - int64_t(large) + int64_t(kPrefixSize) + 1);
}

// Within one large file compared with its copy the figures keep coming,
// growing, so a bar drawn from them moves within the file.
TEST(SearchFigures, BytesKeepComingWithinOneLargeFile) {
  TTree tree;
  const int64_t size = int64_t(1) << 30;
  tree.Sparse("one", size);
  tree.Sparse("copy", size);
  TFileList list;
  TFiguresProgress progress;
  RunSearch({tree.Root()}, 0, list, progress);
  ASSERT_EQ(list.size(), 2u);
  ExpectForwardOnly(progress.Read);
  std::vector<int64_t> growing;
  for (const auto& figures : progress.Read)
    if (growing.empty() || figures.Done > growing.back()) growing.push_back(figures.Done);
  // One pump for each 10 MiB read of each file.
  EXPECT_GE(growing.size(), size_t(2 * size / int64_t(kReadBlockSize)));
  EXPECT_EQ(progress.Read.back().Done, 2 * size);
  EXPECT_EQ(progress.Read.back().ToRead, 2 * size);
  EXPECT_EQ(progress.OtherThread, 0);
}

// A stop in the middle of the comparison leaves the figures as told
// before the pump that stopped it: nothing comes after.
TEST(SearchFigures, NothingIsToldAfterAStop) {
  TTree tree;
  tree.Sparse("one", 64 * 1048576);
  tree.Sparse("copy", 64 * 1048576);
  TFileList list;
  TFiguresProgress progress;
  progress.StopAt = 8;  // two files found, two first blocks, then 10 MiB slices
  EXPECT_THROW(RunSearch({tree.Root()}, 0, list, progress), EMyStop);
  ASSERT_FALSE(progress.Read.empty());
  EXPECT_EQ(progress.PumpsAtBytes.back(), progress.StopAt - 1);
  EXPECT_GT(progress.Read.back().Done, 2 * int64_t(kPrefixSize));
  EXPECT_LT(progress.Read.back().Done, progress.Read.back().ToRead);
}

// The time left: none until the step has read for two seconds and a
// hundredth of its bytes; then the bytes left at the smoothed rate.
TEST(TimeLeft, ShownOnceMeaningfulAndSmoothed) {
  struct TCall {
    int64_t Ms, Done, ToRead, Seconds;
  };
  struct TCase {
    const char* Name;
    std::vector<TCall> Calls;
  };
  const TCase cases[] = {
      {"too early", {{0, 0, 1000000, -1}, {1000, 500000, 1000000, -1}, {1999, 900000, 1000000, -1}}},
      {"too little read", {{0, 0, 100000000, -1}, {1000, 10000, 100000000, -1}, {3000, 99999, 100000000, -1}}},
      // 1000 bytes a millisecond; half a second left is shown as 1 s.
      {"steady", {{0, 0, 3000000, -1}, {1000, 1000000, 3000000, -1}, {2000, 2000000, 3000000, 1},
                  {2500, 2500000, 3000000, 1}}},
      // 100 s of bytes left at a steady 1000 a millisecond.
      {"long", {{0, 0, 102000000, -1}, {1000, 1000000, 102000000, -1}, {2000, 2000000, 102000000, 100}}},
      // The rate halves: the estimate moves a third of the way at a time.
      {"slower", {{0, 0, 100000000, -1}, {1000, 1000000, 100000000, -1}, {2000, 2000000, 100000000, 98},
                  {3000, 2500000, 100000000, 117}, {4000, 3000000, 100000000, 134}}},
      // The step stands still: no rate, no estimate.
      {"standing", {{0, 0, 1000, -1}, {3000, 0, 1000, -1}}},
      // Samples come no closer than 500 ms; a quick call keeps the old rate.
      {"quick", {{0, 0, 10000000, -1}, {1000, 1000000, 10000000, -1}, {2000, 2000000, 10000000, 8},
                 {2100, 2000000, 10000000, 8}}},
  };
  for (const auto& c : cases) {
    TTimeLeft left;
    for (size_t i = 0; i < c.Calls.size(); ++i) {
      const TCall& call = c.Calls[i];
      EXPECT_EQ(left.Update(call.Ms, call.Done, call.ToRead), call.Seconds) << c.Name << " call " << i;
    }
    left.Reset();
    EXPECT_EQ(left.Update(10000, 0, 100), -1) << c.Name;
  }
}

}  // namespace
