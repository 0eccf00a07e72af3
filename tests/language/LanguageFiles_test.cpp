// The language files shipped with the program: complete, one text per key,
// the right format placeholders, valid UTF-8.
#include "language/Catalogue.h"
#include "language/Language.h"
#include "language/PluralRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// Every language file of the build, English first.
std::vector<std::string> ShippedFiles() {
  QDir dir(QString::fromStdString(BuildLanguageFolder()));
  std::vector<std::string> files;
  for (const QString& name : dir.entryList({"*.qln"}, QDir::Files, QDir::Name))
    files.push_back(name.toStdString());
  std::stable_partition(files.begin(), files.end(), [](const std::string& f) { return f == "English.qln"; });
  return files;
}

// The format directives of a text in order: "%s", "%%", or "%" and the
// character after it.
std::vector<std::string> Directives(std::string_view text) {
  std::vector<std::string> found;
  for (size_t p = text.find('%'); p != std::string_view::npos; p = text.find('%', p + 2))
    found.emplace_back(text.substr(p, 2));
  return found;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

// "key[form]" split into key and form; form "" for a plain key.
std::pair<std::string, std::string> PluralParts(const std::string& name) {
  const size_t open = name.find('[');
  if (open == std::string::npos || name.back() != ']') return {name, ""};
  return {name.substr(0, open), name.substr(open + 1, name.size() - open - 2)};
}

// The keys a file says keep English's text on purpose: lines such as
// "; same as English: ButtonOK UnitBytes".
std::set<std::string> SameAsEnglishAllowed(const std::string& file) {
  QFile f(QString::fromStdString(file));
  std::set<std::string> keys;
  if (!f.open(QIODevice::ReadOnly)) return keys;
  static const QByteArray kMark = "; same as English:";
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (!line.startsWith(kMark)) continue;
    for (const QByteArray& key : line.mid(kMark.size()).simplified().split(' '))
      if (!key.isEmpty()) keys.insert(key.toStdString());
  }
  return keys;
}

TEST(ShippedLanguage, FilesAreFoundInTheBuildFolder) {
  const std::vector<std::string> files = ShippedFiles();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.front(), "English.qln");
  EXPECT_GE(files.size(), 4u);
}

// Each file: every catalogue key once, no key English does not know (a
// plural form only of the file's own language), English's placeholders in
// number and kind, valid UTF-8; a text equal to English's only where the
// file allows it. What a file lacks is named in one line per file, so a
// key added to English shows at once where it still needs a translation.
TEST(ShippedLanguage, EveryFileHoldsEveryKeyWithEnglishsPlaceholders) {
  const std::string folder = BuildLanguageFolder();
  const TLang english(folder + "English.qln");
  std::string untranslated;
  for (const std::string& file : ShippedFiles()) {
    SCOPED_TRACE(file);
    const TLang lang(folder + file);
    const std::string locale = lang.GetValue("Locale");
    std::vector<std::string> missing, twice;
    for (std::string_view key : kCatalogueKeys) {
      const auto count = std::count_if(lang.Items.begin(), lang.Items.end(),
                                       [&](const TLangItem& i) { return i.Name == key; });
      if (count == 0) missing.emplace_back(key);
      if (count > 1) twice.emplace_back(key);
    }
    if (!missing.empty()) untranslated += "\n  " + file + " lacks: " + Joined(missing);
    EXPECT_TRUE(missing.empty()) << file << " lacks " << missing.size() << " key(s): " << Joined(missing);
    EXPECT_TRUE(twice.empty()) << file << " has twice: " << Joined(twice);

    std::vector<std::string> forms;
    for (TPluralForm form : PluralFormsOf(locale)) forms.emplace_back(PluralFormName(form));
    const std::set<std::string> allowed = SameAsEnglishAllowed(folder + file);
    std::vector<std::string> sameAsEnglish;
    for (const TLangItem& item : lang.Items) {
      const auto [key, form] = PluralParts(item.Name);
      const bool known = std::find(kCatalogueKeys.begin(), kCatalogueKeys.end(), key) != kCatalogueKeys.end();
      EXPECT_TRUE(known) << "unknown key '" << item.Name << "'";
      if (!form.empty())
        EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end())
            << item.Name << ": \"" << form << "\" is no plural form of '" << locale << "'";
      EXPECT_FALSE(item.Value.empty()) << item.Name;

      const std::string base = english.GetValue(key);
      EXPECT_EQ(Directives(item.Value), Directives(base)) << item.Name << ": " << item.Value;
      const size_t expected = static_cast<size_t>(CataloguePlaceholders(key));
      EXPECT_EQ(Directives(item.Value), std::vector<std::string>(expected, "%s")) << item.Name;

      if (file != "English.qln" && form.empty() && item.Value == base && !allowed.contains(key))
        sameAsEnglish.push_back(key);

      QStringDecoder utf8(QStringDecoder::Utf8);
      const QString decoded = utf8(QByteArray::fromStdString(item.Value));
      EXPECT_FALSE(utf8.hasError()) << item.Name;
      EXPECT_FALSE(decoded.contains(QChar(0xFFFD))) << item.Name;
    }
    EXPECT_TRUE(sameAsEnglish.empty())
        << file << " keeps English's text, and does not say so in a \"; same as English:\" line, for: "
        << Joined(sameAsEnglish);
  }
  if (!untranslated.empty()) std::cout << "Keys without a translation:" << untranslated << "\n";
}

TEST(ShippedLanguages, AreListedUnderDistinctNamesWithEnglishFirstChoice) {
  const std::string folder = BuildLanguageFolder();
  ASSERT_FALSE(folder.empty());
  TLangList list(folder, "English", nullptr);
  EXPECT_TRUE(list.SkippedFiles.empty());
  std::set<std::string> names;
  for (const auto& lang : list.Langs) names.insert(lang->GetValue("Language"));
  EXPECT_EQ(names.size(), list.Langs.size());
  EXPECT_TRUE(names.contains("English"));
  EXPECT_TRUE(names.contains("Русский"));
  EXPECT_TRUE(names.contains("Deutsch"));
  EXPECT_TRUE(names.contains("العربية"));
  EXPECT_TRUE(names.contains("Français"));
  EXPECT_TRUE(names.contains("Español"));
  EXPECT_TRUE(names.contains("Italiano"));
  EXPECT_TRUE(names.contains("Português (Brasil)"));
  EXPECT_TRUE(names.contains("日本語"));
  EXPECT_TRUE(names.contains("简体中文"));
  EXPECT_TRUE(names.contains("Polski"));
  EXPECT_TRUE(names.contains("Українська"));
  EXPECT_TRUE(names.contains("Türkçe"));
  list.CurrentLanguage = "English";
  EXPECT_EQ(list.GetText("Find"), "Search!");
  list.CurrentLanguage = "Русский";
  EXPECT_EQ(list.GetText("Find"), "Поиск!");
}

}  // namespace
