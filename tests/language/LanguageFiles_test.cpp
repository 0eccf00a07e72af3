// The language files shipped with the program: complete, one text per key,
// the right format placeholders, valid UTF-8.
#include "language/Catalogue.h"
#include "language/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// The build folder is QUILLMERE_BUILD_DIR, else the parent of tests/.
std::string BuildLanguageFolder() {
  QByteArray build = qgetenv("QUILLMERE_BUILD_DIR");
  // The fallback relies on a QCoreApplication object existing, since applicationDirPath needs one.
  // It is used when the variable is empty as well as when it is unset.
  if (build.isEmpty()) build = QFile::encodeName(QCoreApplication::applicationDirPath() + "/..");
  return build.toStdString() + "/Language/";
}

TEST(Catalogue, HoldsDistinctKeys) {
  // A set drops repeats, so the sizes agree only if no key occurs twice.
  const std::set<std::string_view> keys(kCatalogueKeys.begin(), kCatalogueKeys.end());
  EXPECT_EQ(keys.size(), kCatalogueKeys.size());
  EXPECT_TRUE(keys.contains("Language"));
  EXPECT_TRUE(keys.contains("Path for find"));
}

class ShippedLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedLanguage, DefinesEveryCatalogueKeyOnceWithTheRightPlaceholders) {
  const std::string folder = BuildLanguageFolder();
  ASSERT_FALSE(folder.empty());
  const TLang lang(folder + GetParam());

  for (std::string_view key : kCatalogueKeys) {
    // Counting the items themselves exposes a key defined twice, which a lookup by name would hide
    // by returning one value.
    const auto count = std::count_if(lang.Items.begin(), lang.Items.end(),
                                     [&](const TLangItem& i) { return i.Name == key; });
    EXPECT_EQ(count, 1) << key;
  }
  for (const TLangItem& item : lang.Items) {
    const std::string_view name = item.Name;
    // The reverse of the loop above: together they make the file's names and the catalogue the
    // same set.
    EXPECT_NE(std::find(kCatalogueKeys.begin(), kCatalogueKeys.end(), name), kCatalogueKeys.end())
        << "unknown key '" << name << "'";
    EXPECT_FALSE(item.Value.empty()) << name;

    size_t percents = 0, placeholders = 0;
    // Every percent sign is counted, and separately those that begin "%s". Both counts must equal
    // the expected number, so a stray sign fails: "100%" gives 1 and 0, "%d" likewise.
    for (size_t p = item.Value.find('%'); p != std::string::npos; p = item.Value.find('%', p + 1)) {
      ++percents;
      if (item.Value.compare(p, 2, "%s") == 0) ++placeholders;
    }
    const int expected = CataloguePlaceholders(name);
    EXPECT_EQ(percents, static_cast<size_t>(expected)) << name << ": " << item.Value;
    EXPECT_EQ(placeholders, static_cast<size_t>(expected)) << name << ": " << item.Value;

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArray::fromStdString(item.Value));
    EXPECT_FALSE(utf8.hasError()) << name;
    // A replacement character properly encoded in the file decodes without error, so it has to be
    // looked for separately.
    EXPECT_FALSE(decoded.contains(QChar(0xFFFD))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage, ::testing::Values("English.qln", "Russian.qln"));

TEST(ShippedLanguages, AreListedUnderDistinctNamesWithEnglishFirstChoice) {
  const std::string folder = BuildLanguageFolder();
  ASSERT_FALSE(folder.empty());
  // SkippedFiles has to be empty, or a file that failed to load would go unnoticed by the checks
  // on the loaded ones.
  TLangList list(folder, "English", nullptr);
  EXPECT_TRUE(list.SkippedFiles.empty());
  std::set<std::string> names;
  for (const auto& lang : list.Langs) names.insert(lang->GetValue("Language"));
  EXPECT_EQ(names.size(), list.Langs.size());
  EXPECT_TRUE(names.contains("English"));
  EXPECT_TRUE(names.contains("Русский"));
  // The current language is chosen by the name a file gives under "Language", not by its file
  // name, and GetText follows the change at once.
  list.CurrentLanguage = "English";
  EXPECT_EQ(list.GetText("Find"), "Search!");
  list.CurrentLanguage = "Русский";
  EXPECT_EQ(list.GetText("Find"), "Поиск!");
}

}  // namespace
