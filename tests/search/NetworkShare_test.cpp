// The search on a share served by the latency file system (bench/latencyfs),
// mounted by the test in a temporary folder, whose requests wait a random
// time each, so that replies come back out of order: the same result and
// progress as on the local tree below it; a stop; a share that goes away.
#include <fcntl.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "search/DiskKind.h"
#include "search/Search.h"
#include "SearchTestSupport.h"

namespace {

// The latency file system over a folder, mounted for the life of the object.
class TLatencyShare {
 public:
  // Why the share cannot be had here, or "" when it can.
  static std::string Missing() {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
    if (std::system("command -v fusermount3 >/dev/null 2>&1") != 0) return "no fusermount3";
    if (::access(Program().c_str(), X_OK) != 0) return "no " + Program() + " (built where libfuse3 is found)";
    return "";
  }

  TLatencyShare(const std::string& source, const std::string& mountPoint, int delayUs) : Mount_(mountPoint) {
    int out[2];
    if (::pipe(out) != 0) return;
    Pid_ = ::fork();
    if (Pid_ == 0) {
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
      ::close(out[0]);
      const std::string delay = std::to_string(delayUs);
      ::execl(Program().c_str(), "latencyfs", "-r", "-d", delay.c_str(), source.c_str(), mountPoint.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // "mounted" once the mount is in place.
    char line[16] = {};
    ssize_t got = 0;
    while (Pid_ > 0 && got < 8) {
      const ssize_t n = ::read(out[0], line + got, sizeof line - 1 - size_t(got));
      if (n <= 0) break;
      got += n;
    }
    ::close(out[0]);
    Mounted_ = std::string(line).rfind("mounted", 0) == 0;
  }
  ~TLatencyShare() {
    Kill(SIGTERM);
    // Always unmounted, also after a kill.
    std::system(("fusermount3 -u -z '" + Mount_ + "' >/dev/null 2>&1").c_str());
  }
  TLatencyShare(const TLatencyShare&) = delete;
  TLatencyShare& operator=(const TLatencyShare&) = delete;

  bool Mounted() const { return Mounted_; }
  // Ends the server; requests to the mount then fail.
  void Kill(int signal) {
    if (Pid_ <= 0) return;
    ::kill(Pid_, signal);
    ::waitpid(Pid_, nullptr, 0);
    Pid_ = -1;
  }

 private:
  static std::string Program() {
    const char* build = std::getenv("QUILLMERE_BUILD_DIR");
    return std::string(build ? build : ".") + "/latencyfs";
  }
  std::string Mount_;
  pid_t Pid_ = -1;
  bool Mounted_ = false;
};

struct TRun {
  std::vector<std::string> Files;  // relative path, key, group
  std::vector<int> Steps, Positions, PumpsAtPosition;
  int Pumps = 0;
};

TRun Search(const std::string& root, TRecordingProgress& progress) {
  TFileList list;
  RunSearch({root}, 0, list, progress);
  TRun run;
  for (const auto& item : list)
    run.Files.push_back(item.FullName().substr(root.size()) + " " + std::to_string(item.Checksum) + " " +
                        std::to_string(item.Group));
  run.Steps = progress.Steps;
  run.Positions = progress.Positions;
  run.PumpsAtPosition = progress.PumpsAtPosition;
  run.Pumps = progress.Pumps;
  return run;
}

TEST(NetworkShare, OutOfOrderRepliesChangeNothing) {
  if (const std::string missing = TLatencyShare::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  TNoSmallFileReads noReadsAhead;  // their pumps come at times of their own
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    TTree tree, mount;
    HostileTree(tree, seed);
    for (int f = 0; f < 30; ++f) tree.File("many/d" + std::to_string(f % 7) + "/g" + std::to_string(f), Bytes(9000 + f % 3, f % 4));
    TLatencyShare share(tree.Root(), mount.Root(), 300);
    ASSERT_TRUE(share.Mounted());
    struct statfs fs;
    ASSERT_EQ(::statfs(mount.Root().c_str(), &fs), 0);
    ASSERT_TRUE(IsNetworkFileSystem((unsigned long)(fs.f_type)));
    TRecordingProgress localProgress, shareProgress;
    const TRun local = Search(tree.Root(), localProgress);
    const TRun onShare = Search(mount.Root(), shareProgress);
    ASSERT_FALSE(local.Files.empty());
    EXPECT_EQ(onShare.Files, local.Files) << "seed " << seed;
    EXPECT_EQ(onShare.Steps, local.Steps);
    EXPECT_EQ(onShare.Positions, local.Positions);
    EXPECT_EQ(onShare.PumpsAtPosition, local.PumpsAtPosition);
    EXPECT_EQ(onShare.Pumps, local.Pumps);
    EXPECT_TRUE(shareProgress.Unreadable.empty());
  }
}

TEST(NetworkShare, AStopEndsTheSearchWithItsHelpers) {
  if (const std::string missing = TLatencyShare::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  TTree tree, mount;
  HostileTree(tree, 4);
  TLatencyShare share(tree.Root(), mount.Root(), 500);
  ASSERT_TRUE(share.Mounted());
  TRecordingProgress whole;
  Search(mount.Root(), whole);
  for (int stopAt : {2, whole.Pumps / 3, whole.Pumps - 2}) {
    TRecordingProgress progress;
    progress.StopAt = stopAt;
    EXPECT_THROW(Search(mount.Root(), progress), EMyStop);
    EXPECT_EQ(progress.Pumps, stopAt);
  }
}

// The server ends in the middle of the walk: the folders not read yet are
// reported, the search ends, and nothing waits for an answer.
TEST(NetworkShare, AShareThatGoesAwayIsReportedAndNothingHangs) {
  if (const std::string missing = TLatencyShare::Missing(); !missing.empty()) GTEST_SKIP() << missing;
  TTree tree, mount;
  for (int f = 0; f < 40; ++f)
    for (int i = 0; i < 4; ++i) tree.File("d" + std::to_string(f) + "/f" + std::to_string(i), Bytes(100, i));
  TLatencyShare share(tree.Root(), mount.Root(), 1000);
  ASSERT_TRUE(share.Mounted());
  class TKillingProgress : public TRecordingProgress {
   public:
    TLatencyShare* Share = nullptr;
    void FilesFound(int64_t count) override {
      if (count == 10) Share->Kill(SIGKILL);
    }
  } progress;
  progress.Share = &share;
  TFileList list;
  RunSearch({mount.Root()}, 0, list, progress);
  EXPECT_FALSE(progress.Unreadable.empty());
  for (const auto& [folder, error] : progress.Unreadable) {
    EXPECT_EQ(folder.rfind(mount.Root(), 0), 0u) << folder;
    EXPECT_NE(error, 0);
  }
}

}  // namespace
