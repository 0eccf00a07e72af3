// Includes point down the layers written in ARCHITECTURE.md: a file may
// include from its own folder or from a lower layer, never from a higher
// one or from a sibling of its own layer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layer of a folder of src/. The widget folders sit above every folder
// without widgets, in the order of their parents. Folders of one layer may
// not include each other.
std::optional<int> LayerOf(const std::string& folder) {
  static const std::vector<std::pair<std::string, int>> kLayers = {
      {"diverse", 0},          {"language", 10},        {"settings", 10}, {"search", 20},
      {"pictures", 25},
      {"results", 30},         {"diverse/widgets", 32}, {"results/widgets", 35},
      {"ui", 40},              {"cli", 40},
  };
  for (const auto& [name, layer] : kLayers)
    if (name == folder) return layer;
  return std::nullopt;
}

// The folder of a path relative to src/ ("results/widgets/X.h" →
// "results/widgets").
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Why a file in folder `from` may not include `included` (a path relative to
// src/), or empty when it may.
std::string Violation(const std::string& from, const std::string& included) {
  const std::string to = FolderOf(included);
  if (to == from) return {};
  const auto fromLayer = LayerOf(from), toLayer = LayerOf(to);
  if (!fromLayer) return "folder " + from + " has no layer";
  if (!toLayer) return "folder " + to + " has no layer";
  if (*toLayer > *fromLayer) return "points up a layer";
  if (*toLayer == *fromLayer) return "includes a sibling of its layer";
  return {};
}

TEST(IncludeLayers, RuleTable) {
  struct TCase {
    const char* From;
    const char* Included;
    bool Allowed;
  } cases[] = {
      {"results", "results/Commands.h", true},
      {"results", "search/FileItem.h", true},
      {"results", "diverse/Progress.h", true},
      {"results/widgets", "results/ResultModel.h", true},
      {"results/widgets", "diverse/widgets/Dialogs.h", true},
      {"ui", "results/widgets/ResultTreeModel.h", true},
      {"cli", "search/Search.h", true},
      {"settings", "results/Trash.h", false},        // up
      {"language", "settings/SettingsStore.h", false},  // sibling
      {"settings", "language/Language.h", false},    // sibling
      {"diverse/widgets", "language/Language.h", true},
      {"diverse/widgets", "results/widgets/ResultTreeModel.h", false},
      {"results", "diverse/widgets/Dialogs.h", false},
      {"diverse", "diverse/widgets/Dialogs.h", false},
      {"results", "results/widgets/FilterResult.h", false},
      {"search", "results/ResultModel.h", false},
      {"cli", "ui/MainWindow.h", false},
      {"ui", "cli/FindRun.h", false},
      {"results", "newfolder/X.h", false},  // a folder without a layer
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Violation(c.From, c.Included).empty(), c.Allowed) << c.From << " -> " << c.Included;
}

TEST(IncludeLayers, EverySourceFileIncludesDownward) {
  const fs::path src = fs::path(QUILLMERE_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int files = 0;
  std::vector<std::string> faults;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    ++files;
    const std::string relative = entry.path().lexically_relative(src).generic_string();
    const std::string from = FolderOf(relative);
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string included = m[1];
      // Includes relative to the file itself (moc output and the like).
      if (included.find('/') == std::string::npos) continue;
      if (std::string why = Violation(from, included); !why.empty())
        faults.push_back(relative + ":" + std::to_string(number) + ": " + included + ": " + why);
    }
  }
  EXPECT_GT(files, 0) << "no source files under " << src;
  std::string list;
  for (const std::string& f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << "includes against the layer order:" << list;
}

}  // namespace
