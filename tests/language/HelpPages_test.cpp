// The help pages shipped with the program: one per language file that has
// a page, in that language, built as the English page is, with its
// pictures beside it.
#include "language/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

QString BuildFolder() {
  const QByteArray build = qgetenv("QUILLMERE_BUILD_DIR");
  return build.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : QString::fromLocal8Bit(build);
}

QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Matches(const QString& text, const QString& pattern) {
  QStringList found;
  for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(text)) found << m.captured(1);
  return found;
}

// The matches as one line, for readable failures.
std::string Listed(const QString& text, const QString& pattern) {
  return Matches(text, pattern).join(' ').toStdString();
}

// The page's block structure in order: headings, paragraphs, lists and
// their items, pictures.
std::string Blocks(const QString& page) { return Listed(page, R"(<(h[1-6]|p|ul|ol|li|img|table|tr)\b)"); }

// The Locale of every language file of the build.
std::set<std::string> Locales() {
  const QString folder = BuildFolder() + "/Language/";
  std::set<std::string> codes;
  for (const QString& name : QDir(folder).entryList({"*.qln"}, QDir::Files))
    codes.insert(TLang((folder + name).toStdString()).GetValue("Locale"));
  return codes;
}

TEST(ShippedHelp, EachPageMatchesTheEnglishPageInItsLanguage) {
  const QString help = BuildFolder() + "/help/";
  const QString english = ReadText(help + "quillmere.en.html");
  ASSERT_FALSE(english.isEmpty()) << "no English help in " << help.toStdString();
  const QStringList pages = QDir(help).entryList({"quillmere.*.html"}, QDir::Files);
  EXPECT_GE(pages.size(), 2);
  const std::set<std::string> locales = Locales();
  const QStringList englishPictures = Matches(english, R"re(<img src="([^"]+)")re");
  for (const QString& name : pages) {
    SCOPED_TRACE(name.toStdString());
    const QString code = name.section('.', 1, 1);
    const QString page = ReadText(help + name);
    EXPECT_TRUE(locales.contains(code.toStdString())) << "no language file has Locale=" << code.toStdString();
    // HTML names a language as BCP 47 does: "pt-BR" for Locale pt_BR.
    EXPECT_EQ(Listed(page, R"re(<html lang="([^"]*)")re"), QString(code).replace('_', '-').toStdString());
    EXPECT_EQ(Blocks(page), Blocks(english));
    // Links, anchors, keys and code stay as English has them.
    EXPECT_EQ(Listed(page, R"re(href="([^"]*)")re"), Listed(english, R"re(href="([^"]*)")re"));
    EXPECT_EQ(Listed(page, R"re(id="([^"]*)")re"), Listed(english, R"re(id="([^"]*)")re"));
    // A right-to-left page may give them a direction: <code dir="ltr">.
    EXPECT_EQ(Matches(page, R"(<(code)[\s>])").size(), Matches(english, R"(<(code)[\s>])").size());
    EXPECT_EQ(Matches(page, R"(<(kbd)[\s>])").size(), Matches(english, R"(<(kbd)[\s>])").size());
    // The English pictures, or the language's own: "page-result-ru.png".
    const QStringList pictures = Matches(page, R"re(<img src="([^"]+)")re");
    ASSERT_EQ(pictures.size(), englishPictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
      const QString own = QString(englishPictures[i]).replace(".png", "-" + code + ".png");
      EXPECT_TRUE(pictures[i] == englishPictures[i] || pictures[i] == own) << pictures[i].toStdString();
      EXPECT_TRUE(QFile::exists(help + pictures[i])) << pictures[i].toStdString() << " is not beside the page";
    }
  }
}

}  // namespace
