// Through the real window: files that differ at one place, even where the
// checksums agree, are never grouped, so "all but the first" and Run never
// send the one file of its content to the trash.

#include <set>

#include "ui/ResultWindowFixture.h"

namespace {

// XOR-ed into a file, these five bytes leave its CRC-32 (and that of any
// block holding them whole) as it was.
const unsigned char kCrcNeutral[] = {0x41, 0x06, 0x71, 0xdb, 0x01};

std::string Content(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return s;
}

struct TCase {
  size_t Size;
  size_t At;
  bool Neutral;  // the pattern, else one bit flipped
};

constexpr size_t kBlock = 65536;
const TCase kCases[] = {
    {300 * 1024, 1000, true},            // the first block, checksums equal
    {kBlock + 1, 0, true},               // the first byte on
    {2 * kBlock, kBlock - 5, true},      // ending at the last byte of the first block
    {2 * kBlock + 1, kBlock - 1, false},  // the last byte of the first block
    {2 * kBlock + 3, kBlock, false},      // the first byte after it
    {200000, 100000, true},              // the middle
    {kBlock, 1000, true},                // a file of one block
    {3 * kBlock - 1, 3 * kBlock - 2, false},  // the last byte
};

class WindowByteForByteTest : public ResultWindowTest {};

TEST_F(WindowByteForByteTest, AllButTheFirstAndRunKeepEveryContent) {
  std::set<std::set<std::string>> expected;
  std::vector<std::pair<std::string, std::string>> unique;  // path, content
  std::vector<std::pair<std::string, std::string>> copies;  // first copy's path, content
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const TCase& c = kCases[i];
    const std::string folder = "s/c" + std::to_string(i) + "/";
    const std::string base = Content(c.Size, unsigned(i + 1));
    std::string changed = base;
    if (c.Neutral) {
      for (size_t k = 0; k < sizeof kCrcNeutral; ++k)
        changed[c.At + k] = char(changed[c.At + k] ^ kCrcNeutral[k]);
    } else {
      changed[c.At] = char(changed[c.At] ^ 1);
    }
    const std::string one = MakeFile(folder + "copy1", base), two = MakeFile(folder + "copy2", base);
    unique.emplace_back(MakeFile(folder + "changed", changed), changed);
    copies.emplace_back(one, base);
    expected.insert({one, two});
  }
  SearchRoot(Root + "s/");
  std::set<std::set<std::string>> groups;
  for (const auto& group : Groups()) groups.insert(std::set<std::string>(group.begin(), group.end()));
  EXPECT_EQ(groups, expected);

  WithMarkingDialog([&](TMarkingDialog& d) {
    EXPECT_TRUE(d.rbtAllWithoutOne->isChecked());
    Click(d.btnOk);
  });
  EXPECT_EQ(Lines().size(), std::size(kCases));
  Click(Window->btnResultRun);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Dialogs.Shown.empty());
  for (const auto& [path, content] : unique) EXPECT_TRUE(ReadAll(path) == content) << path << " lost";
  // One copy of each pair is left, whole.
  for (size_t i = 0; i < copies.size(); ++i) {
    const std::string& one = copies[i].first;
    const std::string two = one.substr(0, one.size() - 1) + "2";
    EXPECT_NE(Exists(one), Exists(two)) << one;
    EXPECT_TRUE(ReadAll(Exists(one) ? one : two) == copies[i].second) << one;
  }
}

}  // namespace
