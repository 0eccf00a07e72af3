// French, Spanish, Italian, Polish, Ukrainian and Turkish keep to the words
// their desktops use: the folder, the trash, the hard and the symbolic link,
// never the older (or borrowed) word for a folder; marking is never called
// selecting.
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <vector>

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

struct TTerms {
  const char* File;
  const char* Folder;        // the column's title
  const char* Trash;         // in ReasonNoTrash
  const char* HardLink;      // in ResultLink and ExportLink
  const char* HardLinks;     // the quick view's count of them
  const char* SymbolicLinks; // in SysErrELOOP
  std::vector<const char*> Never;  // in no text
  const char* Marked;        // in LabelTotalSize: the files with a command
  const char* Marking;       // the marking dialog's caption and button
};

TEST(DesktopTerms, EachLanguageKeepsToItsDesktopsWords) {
  const std::vector<TTerms> table = {
      {"French.qln", "Dossier", "corbeille", "lien physique", "Liens physiques", "liens symboliques", {"répertoire"}, "marqués",
       "Marquage"},
      {"Spanish.qln", "Carpeta", "papelera", "enlace duro", "Enlaces duros", "enlaces simbólicos", {"directorio"}, "marcado",
       "Marcado"},
      {"Italian.qln", "Cartella", "cestino", "collegamento fisico", "Collegamenti fisici", "collegamenti simbolici",
       {"directory"}, "marcati", "Marcatura"},
      {"Polish.qln", "Katalog", "kosz", "dowiązanie twarde", "Dowiązania twarde", "dowiązań symbolicznych",
       {"folderze", "folderów"}, "oznaczone", "Automatyczne oznaczanie"},
      {"Ukrainian.qln", "Тека", "смітник", "жорстке посилання", "Жорсткі посилання", "символічних посилань", {"папк"},
       "позначених", "Автоматичне позначення"},
      {"Turkish.qln", "Klasör", "çöp kutusu", "sabit bağlantı", "Sabit bağlantılar", "sembolik bağlantı", {"dizin"},
       "işaretli", "Otomatik işaretleme"},
  };
  for (const TTerms& row : table) {
    SCOPED_TRACE(row.File);
    const TLang lang(BuildLanguageFolder() + row.File);
    ASSERT_FALSE(lang.Items.empty());
    EXPECT_EQ(Value(lang, "ColumnFolder").toStdString(), row.Folder);
    EXPECT_TRUE(Value(lang, "ReasonNoTrash").contains(QString::fromUtf8(row.Trash)));
    for (const char* key : {"ResultLink", "ExportLink"})
      EXPECT_EQ(Value(lang, key).toLower().toStdString(), row.HardLink) << key;
    EXPECT_EQ(Value(lang, "PreviewLinks").toStdString(), row.HardLinks);
    EXPECT_TRUE(Value(lang, "SysErrELOOP").contains(QString::fromUtf8(row.SymbolicLinks)));
    EXPECT_TRUE(Value(lang, "LabelTotalSize").contains(QString::fromUtf8(row.Marked)));
    for (const char* key : {"AutomaticMarkerFormCaption", "ResultAutoSelect"})
      EXPECT_TRUE(Value(lang, key).startsWith(QString::fromUtf8(row.Marking))) << key;
    for (const TLangItem& item : lang.Items)
      for (const char* word : row.Never)
        EXPECT_FALSE(Value(lang, item.Name).contains(QString::fromUtf8(word), Qt::CaseInsensitive))
            << item.Name << ": " << item.Value;
  }
}

}  // namespace
