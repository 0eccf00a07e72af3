// Reading through a thread's pipe: the same bytes, in order, and the same
// count as a read into a buffer, whether the file is spliced or read a
// piece at a time, for files shorter and longer than the pipe.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "search/Checksum.h"
#include "search/FileAccess.h"
#include "SearchTestSupport.h"

namespace {

// Short reads of at most 1000 bytes, as some file systems give them.
ssize_t ShortPread(int fd, void* buf, size_t count, off_t offset) {
  return ::pread(fd, buf, std::min<size_t>(count, 1000), offset);
}
ssize_t FailingPread(int, void*, size_t, off_t) {
  errno = EIO;
  return -1;
}

struct TPreadSeam {
  explicit TPreadSeam(TPreadFunction fn) { SetPreadForTesting(fn); }
  ~TPreadSeam() { SetPreadForTesting(nullptr); }
};

TEST(TPipeReader, GivesTheBytesAReadIntoABufferGives) {
  TTree tree;
  struct TCase {
    size_t Size;
    size_t Count, Minimum;  // asked for
    off_t Offset;
  };
  const TCase cases[] = {
      {0, 1, 0, 0},              {1, 2, 1, 0},         {4095, 4096, 4095, 0},  {4096, 4096, 4096, 0},
      {65536, 65536, 65536, 0},  {65536, 65537, 65536, 0}, {65537, 65537, 65536, 0},
      {300000, 65536, 65536, 0}, {300000, 300001, 300000, 0}, {300000, 70000, 70000, 200000},
      {300000, 200000, 200000, 200000},  // past the end: what there is
  };
  for (const auto& c : cases) {
    const std::string content = Bytes(c.Size, uint32_t(c.Size));
    tree.File("f", content);
    TFd fd(::open(tree.Path("f").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.Valid());
    std::string buffer(c.Count, '\0');
    const ssize_t expected = ReadAtLeast(fd.Get(), buffer.data(), c.Count, c.Minimum, c.Offset);
    ASSERT_GE(expected, 0);
    buffer.resize(size_t(expected));
    for (TPreadFunction seam : {TPreadFunction(nullptr), TPreadFunction(&ShortPread)}) {
      TPreadSeam reads(seam);
      TPipeReader pipe;
      std::string taken;
      size_t largestPiece = 0;
      const ssize_t got = pipe.ReadAtLeast(fd.Get(), c.Count, c.Minimum, c.Offset, [&](const char* p, size_t n) {
        taken.append(p, n);
        largestPiece = std::max(largestPiece, n);
      });
      const std::string label = std::to_string(c.Size) + " bytes from " + std::to_string(c.Offset) +
                                (seam ? ", short reads" : ", spliced");
      EXPECT_EQ(got, expected) << label;
      EXPECT_EQ(taken, buffer) << label;
      EXPECT_LE(largestPiece, size_t(4096)) << label;
    }
  }
}

TEST(TPipeReader, AFailedReadIsAFailure) {
  TTree tree;
  tree.File("f", Bytes(5000, 1));
  TFd fd(::open(tree.Path("f").c_str(), O_RDONLY | O_CLOEXEC));
  TPreadSeam reads(&FailingPread);
  TPipeReader pipe;
  errno = 0;
  EXPECT_EQ(pipe.ReadAtLeast(fd.Get(), 5001, 5000, 0, [](const char*, size_t) {}), -1);
  EXPECT_EQ(errno, EIO);
  // A descriptor that cannot be read from.
  SetPreadForTesting(nullptr);
  TFd folder(::open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(pipe.ReadAtLeast(folder.Get(), 100, 100, 0, [](const char*, size_t) {}), -1);
}

}  // namespace
