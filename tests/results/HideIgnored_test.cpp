// Ignored files leaving a shown result: a similar group whose first picture
// leaves is measured again from the next, and a picture then too far from
// it leaves as well.
#include "results/HideIgnored.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct TPictureRow {
  std::string Path;
  std::optional<uint64_t> Hash;
  int Distance;
};

// One similar group of pictures in order, allowing maxDistance bits.
void AddSimilarGroup(TResultModel& model, const std::vector<TPictureRow>& rows, int maxDistance) {
  TResultGroup* group = model.AddGroup(100, true, TGroupKind::Similar);
  group->MaxDistance = maxDistance;
  for (const TPictureRow& row : rows) {
    TFileIdentity identity;
    identity.Size = 100;
    model.AddPicture(group, row.Path, identity, {row.Distance, 10, 10, "png", row.Hash});
  }
}

// Each file of the result as "path:distance", group by group.
std::vector<std::vector<std::string>> Shown(const TResultModel& model) {
  std::vector<std::vector<std::string>> groups;
  for (int g = 0; g < model.GroupCount(); ++g) {
    groups.emplace_back();
    for (const auto& file : model.GroupAt(g)->Files)
      groups.back().push_back(file->Path + ":" + std::to_string(file->Picture().Distance));
  }
  return groups;
}

TEST(HideIgnored, ASimilarGroupIsMeasuredFromItsNewFirstPicture) {
  // b lies 3 bits from a, c 8 bits from a and 11 from b, d 1 bit from b.
  const uint64_t a = 0, b = 0b111, c = 0xFF00, d = 0b110;
  const struct {
    const char* What;
    std::vector<TPictureRow> Rows;
    int MaxDistance;
    std::vector<std::vector<std::string>> Expected;
  } cases[] = {
      {"a picture too far from the new first leaves",
       {{"/p/a", a, 0}, {"/p/b", b, 3}, {"/p/c", c, 8}, {"/p/d", d, 2}},
       10,
       {{"/p/b:0", "/p/d:1"}}},
      {"within the distance, it stays with its new distance",
       {{"/p/a", a, 0}, {"/p/b", b, 3}, {"/p/c", c, 8}},
       12,
       {{"/p/b:0", "/p/c:11"}}},
      {"left alone, the new first's group goes",
       {{"/p/a", a, 0}, {"/p/b", b, 3}, {"/p/c", c, 8}},
       10,
       {}},
      {"no hashes (a result read from a file): distances as they were",
       {{"/p/a", std::nullopt, 0}, {"/p/b", std::nullopt, 3}, {"/p/c", std::nullopt, 8}},
       -1,
       {{"/p/b:3", "/p/c:8"}}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.What);
    TResultModel model;
    AddSimilarGroup(model, t.Rows, t.MaxDistance);
    TIgnoreList list;
    for (const TPictureRow& row : t.Rows)
      if (row.Path != "/p/a") list.Add("/p/a", row.Path);
    HideIgnored(model, list);
    EXPECT_EQ(Shown(model), t.Expected);
  }
}

TEST(HideIgnored, AGroupWithAMarkedPictureThatWouldLeaveStaysAsItIs) {
  TResultModel model;
  AddSimilarGroup(model, {{"/p/a", 0, 0}, {"/p/b", 0b111, 3}, {"/p/c", 0xFF00, 8}}, 10);
  model.SetMark(model.GroupAt(0)->Files[2].get(), true);  // c would leave as too far
  TIgnoreList list;
  list.AddAll({"/p/a", "/p/b", "/p/c"});
  list.Remove("/p/b", "/p/c");
  EXPECT_EQ(HideIgnored(model, list), 0u);
  EXPECT_EQ(Shown(model), (std::vector<std::vector<std::string>>{{"/p/a:0", "/p/b:3", "/p/c:8"}}));
}

}  // namespace
