// Plural forms by language, and the lookup of a counting text: the form's
// own text, else the plain key.
#include "language/Language.h"
#include "language/PluralRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests check which plural form a count takes in each language and how a list of languages
// uses that form when it looks up a text. A table of TCounts rows is run through PluralFormOf,
// with forms written as letters to keep the rows short. The lookup and sorting tests fill a
// TLangList in memory from a folder that does not exist, so no language file is needed.
struct TCounts {
  const char* Locale;
  // The form of 0, 1, 2, ... as letters: z(ero) o(ne) t(wo) f(ew) m(any) x (other).
  std::vector<std::pair<std::uint64_t, char>> Forms;
};

// The switch has no default label, so a compiler can warn when a new form is not handled. The '?'
// after it matches no letter of the table and would show up as a failure.
char Letter(TPluralForm form) {
  switch (form) {
    case TPluralForm::Zero: return 'z';
    case TPluralForm::One: return 'o';
    case TPluralForm::Two: return 't';
    case TPluralForm::Few: return 'f';
    case TPluralForm::Many: return 'm';
    case TPluralForm::Other: return 'x';
  }
  return '?';
}

TEST(PluralRules, GiveEachLanguageItsForms) {
  // In the ru row the last two digits come before the last one: 21 and 101 are 'o', but 11 and 111
  // are 'm', and 122 is 'f' while 112 is 'm'. The pl row differs at 21 and 101, which are 'm'
  // there.
  const std::vector<TCounts> table = {
      {"en", {{0, 'x'}, {1, 'o'}, {2, 'x'}, {11, 'x'}, {21, 'x'}, {101, 'x'}}},
      {"de", {{0, 'x'}, {1, 'o'}, {2, 'x'}, {1000000, 'x'}}},
      {"fr", {{0, 'o'}, {1, 'o'}, {2, 'x'}}},
      {"pt_BR", {{0, 'o'}, {1, 'o'}, {2, 'x'}}},
      {"ru", {{0, 'm'}, {1, 'o'}, {2, 'f'}, {4, 'f'}, {5, 'm'}, {11, 'm'}, {12, 'm'}, {14, 'm'},
              {21, 'o'}, {22, 'f'}, {25, 'm'}, {101, 'o'}, {111, 'm'}, {112, 'm'}, {122, 'f'}}},
      {"uk", {{1, 'o'}, {3, 'f'}, {11, 'm'}, {31, 'o'}}},
      {"pl", {{0, 'm'}, {1, 'o'}, {2, 'f'}, {5, 'm'}, {12, 'm'}, {21, 'm'}, {22, 'f'}, {101, 'm'}}},
      {"ar", {{0, 'z'}, {1, 'o'}, {2, 't'}, {3, 'f'}, {10, 'f'}, {11, 'm'}, {99, 'm'}, {100, 'x'},
              {101, 'x'}, {102, 'x'}, {103, 'f'}, {111, 'm'}, {1000, 'x'}}},
      {"he", {{1, 'o'}, {2, 't'}, {3, 'x'}, {10, 'x'}}},
      {"ja", {{0, 'x'}, {1, 'x'}, {2, 'x'}}},
      {"zh_CN", {{1, 'x'}}},
      {"tr", {{1, 'o'}, {2, 'x'}}},
      {"", {{1, 'o'}, {2, 'x'}}},  // no code: as English
      {"es", {{0, 'x'}, {1, 'o'}, {2, 'x'}, {1000000, 'x'}}},
      {"it", {{0, 'x'}, {1, 'o'}, {2, 'x'}, {11, 'x'}}},
      {"fr_CA", {{0, 'o'}, {1, 'o'}, {2, 'x'}, {100, 'x'}}},
  };
  for (const TCounts& row : table) {
    SCOPED_TRACE(row.Locale);
    const std::vector<TPluralForm> forms = PluralFormsOf(row.Locale);
    for (const auto& [count, letter] : row.Forms) {
      const TPluralForm form = PluralFormOf(row.Locale, count);
      EXPECT_EQ(Letter(form), letter) << count;
      // Whatever PluralFormOf returns must also be listed by PluralFormsOf. Otherwise a file could
      // need a form that its language is said not to have.
      EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << count;
    }
  }
  EXPECT_EQ(PluralFormsOf("ar").size(), 6u);
  EXPECT_EQ(PluralFormsOf("ru").size(), 3u);
  EXPECT_EQ(PluralFormsOf("pl").size(), 3u);
  EXPECT_EQ(PluralFormName(TPluralForm::Many), "many");
}

// The name must equal the Language line in the content, or every lookup gives the kNoLanguage
// text. The language is added after construction, which works because lookups search Langs when
// they are called.
TLangList ListOf(const std::string& content, const std::string& name) {
  TLangList list("/nonexistent/", name, nullptr);
  auto lang = std::make_unique<TLang>();
  lang->LoadFromBytes(content);
  list.Langs.push_back(std::move(lang));
  return list;
}

TEST(CountText, TakesTheFormOfTheCountElseThePlainKey) {
  const TLangList ru = ListOf(
      "Language=R\nLocale=ru\nmes=plain %s\nmes[one]=one %s\nmes[few]=few %s\nmes[many]=many %s\n"
      "half=plain %s\nhalf[few]=few %s\n",
      "R");
  EXPECT_EQ(ru.GetCountText("mes", 1), "one %s");
  // 21 takes the form "one" in Russian, so the form follows the rule of the language and not the
  // number 1 itself.
  EXPECT_EQ(ru.GetCountText("mes", 21), "one %s");
  EXPECT_EQ(ru.GetCountText("mes", 3), "few %s");
  EXPECT_EQ(ru.GetCountText("mes", 11), "many %s");
  EXPECT_EQ(ru.GetCountText("half", 3), "few %s");
  EXPECT_EQ(ru.GetCountText("half", 5), "plain %s");  // the file lacks "many"
  EXPECT_EQ(ru.GetCountText("absent", 5), QString::fromLatin1(kKeyMissing.data(), kKeyMissing.size()));

  // A file without "Locale" counts as English; other languages' forms are not read.
  const TLangList plain = ListOf("Language=P\nmes=plain\nmes[one]=one\nmes[few]=few\n", "P");
  EXPECT_EQ(plain.GetCountText("mes", 1), "one");
  // 3 is "other" in English. The file has no mes[other], so the plain text is used and mes[few] is
  // left alone.
  EXPECT_EQ(plain.GetCountText("mes", 3), "plain");

  TLangList none = ListOf("Language=P\n", "P");
  none.CurrentLanguage = "other";
  EXPECT_EQ(none.GetCountText("mes", 1), QString::fromLatin1(kNoLanguage.data(), kNoLanguage.size()));
}

TEST(LanguageList, IsSortedByTheLanguagesOwnNames) {
  TLangList list("/nonexistent/", "English", nullptr);
  for (const char* name : {"Русский", "", "English", "العربية", "Deutsch", "español", "Italiano", "Français",
                           "简体中文", "日本語", "Português (Brasil)", "Українська", "Türkçe", "Polski"}) {
    auto lang = std::make_unique<TLang>();
    // The empty name stands for a file without a Language line, so the list knows that language by
    // the kKeyMissing text.
    lang->LoadFromBytes(*name ? std::string("Language=") + name + "\n" : std::string("Find=x\n"));
    list.Langs.push_back(std::move(lang));
  }
  std::vector<std::string> names;
  // Langs keeps the order of insertion; the sorted order appears through LanguageNameAt.
  for (int i = 0; i < int(list.Langs.size()); ++i) names.push_back(list.LanguageNameAt(i));
  // Case is ignored: by bytes "español" would come after "Türkçe", as 'e' is 0x65 and 'T' is 0x54.
  // The nameless entry goes last, although its leading '-' would put it first by byte value.
  EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "English", "español", "Français", "Italiano", "Polski",
                                              "Português (Brasil)", "Türkçe", "Русский", "Українська", "العربية",
                                              "日本語", "简体中文",
                                              std::string(kKeyMissing)}));
}

}  // namespace
