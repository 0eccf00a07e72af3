// The Russian language file keeps to one word for each thing: "папка" for
// a folder (never "каталог"), "пометка"/"помеченные" for what the marking
// commands do, "выделение" only for the selection in a list, and units of
// size in Russian.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "language/Language.h"

namespace {

std::string BuildLanguageFolder() {
  QByteArray build = qgetenv("QUILLMERE_BUILD_DIR");
  if (build.isEmpty()) build = QFile::encodeName(QCoreApplication::applicationDirPath() + "/..");
  return build.toStdString() + "/Language/";
}

QString Value(const TLang& lang, std::string_view key) {
  for (const TLangItem& item : lang.Items)
    if (item.Name == key) return QString::fromStdString(item.Value).remove('&');
  return {};
}

TEST(RussianTerms, NoTextCallsAFolderKatalog) {
  const TLang lang(BuildLanguageFolder() + "Russian.qln");
  ASSERT_FALSE(lang.Items.empty());
  for (const TLangItem& item : lang.Items)
    EXPECT_FALSE(QString::fromStdString(item.Value).contains(QString::fromUtf8("аталог"), Qt::CaseInsensitive))
        << item.Name << ": " << item.Value;
}

TEST(RussianTerms, MarkingIsPometkaAndSelectionIsVydelenie) {
  const TLang lang(BuildLanguageFolder() + "Russian.qln");
  const struct {
    const char* Key;
    const char* Has;   // the word the text uses
    const char* Lacks;  // the word it must not use ("" for none)
  } cases[] = {
      {"ResultAutoSelect", "пометка", "выдел"},
      {"AutomaticMarkerFormCaption", "пометка", "выдел"},
      {"LabelTotalSize", "помеченных", "выдел"},
      {"AutomaticMarkerAllDir", "папке", ""},
      {"AutomaticMarkerSubDir", "подпапки", ""},
      {"AutomaticMarkerKeepInDir", "папки", ""},
      {"AutomaticMarkerKeepPreferred", "папок", ""},
      // The selection in the tree keeps its word.
      {"ResultPreviewHint", "выделенный", ""},
      {"PreviewNone", "Выделите", ""},
      {"AddDirHint", "выделенную", ""},
      // Units of size.
      {"UnitBytes", "Б", "B"},
      {"UnitKilobytes", "КБ", "KB"},
      {"UnitMegabytes", "МБ", "MB"},
  };
  for (const auto& c : cases) {
    const QString text = Value(lang, c.Key);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.Has))) << c.Key << ": " << text.toStdString();
    if (*c.Lacks)
      EXPECT_FALSE(text.contains(QString::fromUtf8(c.Lacks), Qt::CaseInsensitive)) << c.Key << ": " << text.toStdString();
  }
  // No text about marking says "выделение".
  for (const TLangItem& item : lang.Items)
    if (item.Name.starts_with("AutomaticMarker"))
      EXPECT_FALSE(QString::fromStdString(item.Value).contains(QString::fromUtf8("выдел"))) << item.Name;
}

}  // namespace
