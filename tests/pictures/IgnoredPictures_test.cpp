// The ignore list applied to groups of similar pictures: who leaves, and a
// group whose first picture leaves measured again from its next.
#include <gtest/gtest.h>

#include <memory>

#include "pictures/IgnoredPictures.h"
#include "pictures/PerceptualHash.h"

namespace {

// Pictures "/p/NAME" in groups, each with its hash; distances from each
// group's first.
std::vector<TSimilarPicture> Result(const std::vector<std::vector<std::pair<std::string, uint64_t>>>& groups) {
  static const auto folder = std::make_shared<const std::string>("/p/");
  std::vector<TSimilarPicture> result;
  uint32_t number = 0;
  for (const auto& group : groups) {
    ++number;
    for (const auto& [name, hash] : group) {
      TSimilarPicture p;
      p.File.Path = folder;
      p.File.Name = name;
      p.File.Group = number;
      p.Facts.Hash = hash;
      p.Distance = HammingDistance(group.front().second, hash);
      result.push_back(p);
    }
  }
  return result;
}

// "group: name distance, ..." a line a group.
std::vector<std::string> Shown(const std::vector<TSimilarPicture>& result) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < result.size(); ++i) {
    if (i == 0 || result[i].File.Group != result[i - 1].File.Group)
      lines.push_back(std::to_string(result[i].File.Group) + ":");
    lines.back() += " " + result[i].File.Name + " " + std::to_string(result[i].Distance);
  }
  return lines;
}

}  // namespace

TEST(IgnoredPictures, PicturesIgnoredAgainstTheirWholeGroupLeaveIt) {
  // b and c lie 3 bits from a each side, 6 from each other; d is near a.
  const uint64_t a = 0, b = 0b111, c = 0b111000, d = 0b1;
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Pairs;
    int Distance;
    std::vector<std::string> Shown;
  } cases[] = {
      {"nothing listed", {}, 4, {"1: a 0 b 3 c 3", "2: x 0 y 1"}},
      {"a pair of three: each still near the third", {{"b", "c"}}, 4, {"1: a 0 b 3 c 3", "2: x 0 y 1"}},
      {"c against both others", {{"c", "a"}, {"c", "b"}}, 4, {"1: a 0 b 3", "2: x 0 y 1"}},
      {"a pair alone: the group goes, the next is numbered 1", {{"x", "y"}}, 4, {"1: a 0 b 3 c 3"}},
      // a leaves: b leads, c lies 6 from it and leaves too at distance 4,
      // stays at distance 8.
      {"the first leaves, the next too far from the new first", {{"a", "b"}, {"a", "c"}}, 4, {"1: x 0 y 1"}},
      {"the first leaves, the rest measured from the next", {{"a", "b"}, {"a", "c"}}, 8,
       {"1: b 0 c 6", "2: x 0 y 1"}},
  };
  for (const auto& c1 : cases) {
    SCOPED_TRACE(c1.Name);
    std::vector<TSimilarPicture> result = Result({{{"a", a}, {"b", b}, {"c", c}}, {{"x", d << 40}, {"y", (d << 40) | d}}});
    TIgnoreList list;
    for (const auto& [one, other] : c1.Pairs) list.AddAll({"/p/" + one, "/p/" + other});
    const size_t before = result.size();
    const size_t left = DropIgnoredPictures(result, list, c1.Distance);
    EXPECT_EQ(Shown(result), c1.Shown);
    EXPECT_EQ(left, before - result.size());
  }
}
