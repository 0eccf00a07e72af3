// Texts in the chosen language (hints, the About box, Qt's own boxes and
// dialogs), help, the keyboard (shortcut letters, tab order, Enter), and
// folders (typed and pasted, names that are not UTF-8, the tree opening
// where it was left).

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <map>
#include <set>

#include "diverse/widgets/FolderDialog.h"
#include "diverse/widgets/FolderTree.h"
#include "diverse/widgets/Mnemonics.h"
#include "ui/About.h"
#include "ui/ParamsPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

class WindowTextsTest : public ResultWindowTest {
 protected:
  // A language folder with the shipped languages and, beside it, a help
  // folder with the pages named.
  std::string LanguagesWithHelp(const std::vector<std::string>& pages) {
    const std::string languages = Folder("share/Language") + "/";
    for (const char* file : {"English.qln", "Russian.qln"})
      WriteFile(languages + file, ReadAll(BuildLanguageFolder() + file));
    const std::string help = Folder("share/help") + "/";
    for (const std::string& page : pages) WriteFile(help + page, "<html></html>");
    return languages;
  }
  // Runs act on the modal box or dialog that opens when click is done.
  template <class W>
  void WithModal(QWidget* button, std::function<void(W&)> act) {
    bool seen = false;
    Soon([&] {
      auto* modal = qobject_cast<W*>(QApplication::activeModalWidget());
      if (!modal) return;
      seen = true;
      act(*modal);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(seen) << "no modal " << W::staticMetaObject.className();
  }
};

// ---- help ----

// Each help page shipped is the page of a shipped language, named by its
// locale; a language without one opens the English page with its note.
TEST_F(WindowTextsTest, EveryShippedHelpPageOpensInItsLanguage) {
  TfrmMain& w = Open();
  const QDir help(QDir::cleanPath(QString::fromStdString(BuildLanguageFolder()) + "/../help"));
  QStringList unopened = help.entryList({"quillmere.*.html"}, QDir::Files);
  ASSERT_TRUE(unopened.contains("quillmere.en.html"));
  for (int item = 0; item < w.cmbLanguage->count(); ++item) {
    const QByteArray language = w.cmbLanguage->itemText(item).toUtf8();
    SCOPED_TRACE(language.constData());
    Pick(language.constData());
    Dialogs.Opened.clear();
    Dialogs.Shown.clear();
    Click(w.btnHelp);
    const QString own = "quillmere." + Text("Locale") + ".html";
    const bool hasOwn = help.exists(own);
    EXPECT_EQ(Dialogs.Opened, QStringList{help.filePath(hasOwn ? own : "quillmere.en.html")});
    EXPECT_EQ(Dialogs.Texts(), hasOwn ? QStringList() : QStringList{Text("HelpInEnglish")});
    for (const QString& opened : Dialogs.Opened) unopened.removeAll(QFileInfo(opened).fileName());
  }
  EXPECT_EQ(unopened, QStringList()) << "pages no language opens";
}

TEST_F(WindowTextsTest, HelpOpensThePageOfTheLanguage) {
  const std::string languages = LanguagesWithHelp({"quillmere.en.html", "quillmere.ru.html"});
  const std::string help = Root + "share/help/";
  TfrmMain& w = Open(languages);
  Click(w.btnHelp);
  Pick("Русский");
  Click(w.btnHelp);
  EXPECT_EQ(Dialogs.Texts(), QStringList());
  QFile::remove(Q(help + "quillmere.ru.html"));
  Click(w.btnHelp);  // English when the language has no page, with a note in the language
  EXPECT_EQ(Dialogs.Opened, (QStringList{Q(help + "quillmere.en.html"),
                                         Q(help + "quillmere.ru.html"),
                                         Q(help + "quillmere.en.html")}));
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("HelpInEnglish")});
  EXPECT_TRUE(Text("HelpInEnglish").contains(QString::fromUtf8("русский")));
  Dialogs.Shown.clear();
  QFile::remove(Q(help + "quillmere.en.html"));
  Click(w.btnHelp);
  EXPECT_EQ(Dialogs.Texts(),
            QStringList{FormatMessage1(Text("mesHelpMissing"), Q(Root + "share/help"))});

  // The help file beside the program comes first.
  const QString beside = QCoreApplication::applicationDirPath() + "/HelpRus.chm";
  WriteFile(beside.toStdString(), "chm");
  Click(w.btnHelp);
  QFile::remove(beside);
  EXPECT_EQ(Dialogs.Opened.last(), beside);
}

// Each help page shipped opens with its language chosen, with no note that
// the English page is shown; it says its language (and a right-to-left
// one its direction), and every picture it shows lies beside it.
// Each language's own page says which language it is in, right to left
// where the language is, and shows its pictures.
TEST_F(WindowTextsTest, EachOwnHelpPageNamesItsLanguageAndDirection) {
  TfrmMain& w = Open();
  const QString help = QDir::cleanPath(Q(BuildLanguageFolder()) + "/../help");
  for (int item = 0; item < w.cmbLanguage->count(); ++item) {
    const QByteArray language = w.cmbLanguage->itemText(item).toUtf8();
    SCOPED_TRACE(language.constData());
    Pick(language.constData());
    const QString code = Text("Locale");
    const QString path = help + "/quillmere." + code + ".html";
    if (!QFileInfo(path).isFile()) continue;
    Dialogs.Shown.clear();
    Dialogs.Opened.clear();
    Click(w.btnHelp);
    EXPECT_EQ(Dialogs.Opened, QStringList{path});
    EXPECT_EQ(Dialogs.Texts(), QStringList());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    const bool rightToLeft = QLocale(code).textDirection() == Qt::RightToLeft;
    EXPECT_TRUE(page.contains(QString("<html lang=\"%1\"%2>").arg(QString(code).replace('_', '-'),
                                                                       rightToLeft ? " dir=\"rtl\"" : "")));
    static const QRegularExpression kPicture("<img src=\"([^\"]+)\"");
    int pictures = 0;
    for (const QRegularExpressionMatch& picture : kPicture.globalMatch(page)) {
      ++pictures;
      EXPECT_TRUE(QFileInfo(help + "/" + picture.captured(1)).isFile()) << picture.captured(1).toStdString();
    }
    EXPECT_EQ(pictures, 3);
  }
}

// ---- texts ----

TEST_F(WindowTextsTest, HintsAndTheAboutBoxComeInTheLanguage) {
  TfrmMain& w = Open();
  Pick("Русский");
  EXPECT_EQ(w.btnResultDelete->toolTip(), Text("ResultDeleteHint"));
  EXPECT_EQ(w.btnResultCancel->toolTip(), Text("ResultCancelHint"));
  EXPECT_TRUE(w.btnResultDelete->toolTip().contains(QString::fromUtf8("щелчок")));
  EXPECT_EQ(w.lblTranslator->text(),
            QString::fromUtf8("Спасибо команде Quillmere за русские тексты"));
  WithModal<TfrmAbout>(w.btnAbout, [&](TfrmAbout& about) {
    EXPECT_EQ(about.windowTitle(), Text("AboutCaption"));
    EXPECT_EQ(about.lblVer->text(),
              QStringList({FormatMessage1(Text("AboutVersion"), QUILLMERE_VERSION),
                           Text("AboutPurpose1"), Text("AboutPurpose2"), Text("AboutCredit")})
                  .join('\n'));
    EXPECT_EQ(about.lblHomePage->text(), Text("AboutHomePage"));
    EXPECT_EQ(about.lblSupport->text(), Text("AboutSupport"));
    EXPECT_EQ(about.btnOk->text(), Text("ButtonOK"));
    about.reject();
  });
}

// With the real dialogs: the question's buttons, the folder picker and
// Qt's own texts follow the language.
TEST_F(WindowTextsTest, RealBoxesAndDialogsSpeakTheLanguage) {
  Window = std::make_unique<TfrmMain>(nullptr, BuildLanguageFolder());
  TfrmMain& w = *Window;
  w.show();
  Pick("Русский");
  WithModal<QMessageBox>(w.btnParamClear, [&](QMessageBox& box) {
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), Text("ButtonYes"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), Text("ButtonNo"));
    EXPECT_EQ(box.windowTitle(), Text("mesTitleQuestion"));
    box.button(QMessageBox::No)->click();
  });

  const QString qtTexts = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (QFile::exists(qtTexts + "/qtbase_ru.qm")) {
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    Pick("English");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    // Each shipped language with Qt's texts, in its own words.
    for (const auto& [language, lookIn] :
         {std::pair{"Deutsch", "Suchen in:"}, std::pair{"العربية", "اعثر في:"},
          std::pair{"Français", "Voir dans :"}, std::pair{"Español", "Ver en:"}, std::pair{"Italiano", "Cerca in:"},
          std::pair{"Português (Brasil)", "Procurar em:"}, std::pair{"日本語", "アドレス:"},
          std::pair{"简体中文", "查找范围："}, std::pair{"Polski", "Szukaj w:"},
          std::pair{"Українська", "Перегляд в:"}, std::pair{"Türkçe", "Arama konumu:"}}) {
      SCOPED_TRACE(language);
      Pick(language);
      EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(lookIn));
    }
    Pick("Русский");
  } else {
    ADD_FAILURE() << "Qt's translations are missing from " << qtTexts.toStdString()
                  << " (Debian package qt6-translations-l10n)";
  }
  Window.reset();
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
}

// The folder picker lists folders whose names are not UTF-8 and hands them
// back exactly, so they can be destinations.
TEST_F(WindowTextsTest, TheFolderPickerChoosesFoldersWhoseNamesAreNotUtf8) {
  const std::string a = MakeFile("s/a", "same"), b = MakeFile("s/b", "same");
  const std::string odd = MakeRaw("d\xff\xfe/x", "");
  // Cuts off "/x", leaving the folder without a trailing slash. The bytes ff and fe can never
  // occur in UTF-8.
  const std::string destination = odd.substr(0, odd.size() - 2);
  Window = std::make_unique<TfrmMain>(nullptr, BuildLanguageFolder());
  Window->show();
  TfrmMain& w = SearchRoot(Root + "s/");
  Pick("Русский");
  ClickFile(b);
  WithModal<TFolderDialog>(w.btnResultMove, [&](TFolderDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), Text("FolderDialogCaption"));
    EXPECT_EQ(dialog.Buttons->button(QDialogButtonBox::Ok)->text(), Text("ButtonOK"));
    ASSERT_TRUE(dialog.trvFolders->SelectFolder(destination));
    // The edit field can show only the readable form, so the exact bytes are checked further down,
    // in the queued command and in LastFolder.
    EXPECT_EQ(dialog.edtFolder->text(), DisplayPath(destination));
    dialog.Buttons->button(QDialogButtonBox::Ok)->click();
  });
  EXPECT_EQ(Lines(), std::vector<std::string>{"Move: " + b + "->" + destination});
  EXPECT_EQ(w.LastFolder, destination);
}

// ---- keyboard ----

struct TShortcutUse {
  QString Where;
  // From each letter to the object names of the controls that use it; the null QChar collects
  // captions without a letter.
  std::map<QChar, QStringList> Users;
};

// The shortcut letters of the controls shown in window, and the controls
// that show a caption with letters but have none, or one no key types
// ("&検" needs an input method; Chinese and Japanese captions take a Latin
// letter, "検索(&S)"; Turkish "&İ" no key gives with Alt).
void CollectShortcuts(QWidget* window, TShortcutUse& use, QStringList& without) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window)) continue;
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) text = l->text();
    else continue;
    const QChar letter = MnemonicOf(text);
    if (!letter.isNull() && !MnemonicTypable(letter))
      without << w->objectName() + " \"" + text + "\": no key types " + letter + " with Alt";
    else if (!letter.isNull()) use.Users[letter] << w->objectName();
    else if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
      without << w->objectName() + " \"" + text + "\"";
  }
}

// The shortcut letters of every entry of menu, shown now or not (an entry
// shown only in some states, such as "Show the kept file", opens with the
// others then); in a menu whose entries have letters, the entries without.
void CollectMenuShortcuts(const QMenu& menu, TShortcutUse& use, QStringList& without) {
  bool lettered = false;
  QStringList bare;
  for (QAction* entry : menu.actions()) {
    if (entry->isSeparator() || entry->menu()) continue;
    const QString name = entry->objectName().isEmpty() ? "\"" + entry->text() + "\"" : entry->objectName();
    const QChar letter = MnemonicOf(entry->text());
    if (!letter.isNull()) {
      use.Users[letter] << name;
      lettered = true;
    } else if (std::any_of(entry->text().begin(), entry->text().end(), [](QChar c) { return c.isLetter(); })) {
      bare << name + " \"" + entry->text() + "\"";
    }
  }
  if (lettered) without << bare;
}

QStringList Clashes(const TShortcutUse& use) {
  QStringList clashes;
  // Two controls named one and two sharing L on page p give "p: L for one, two".
  for (const auto& [letter, users] : use.Users)
    if (users.size() > 1) clashes << use.Where + ": " + letter + " for " + users.join(", ");
  return clashes;
}

// In every language file shipped: the window's controls are the truth of
// which captions share a page.
TEST_F(WindowTextsTest, EveryButtonHasItsOwnShortcutLetterInEveryLanguage) {
  MakeFile("a/1", "same");
  MakeFile("b/1", "same");
  TfrmMain& w = SearchRoot();
  ASSERT_GE(w.cmbLanguage->count(), 4);
  for (int item = 0; item < w.cmbLanguage->count(); ++item) {
    const QByteArray language = w.cmbLanguage->itemText(item).toUtf8();
    SCOPED_TRACE(language.constData());
    Pick(language.constData());
    TShortcutUse tabs;
    for (int i = 0; i < w.pgcMain->count(); ++i)
      tabs.Users[MnemonicOf(w.pgcMain->tabText(i))] << "tab " + QString::number(i);
    EXPECT_EQ(tabs.Users.size(), 3u);
    EXPECT_FALSE(tabs.Users.contains(QChar()));
    for (int page = 0; page < w.pgcMain->count(); ++page) {
      QWidget* shown = w.pgcMain->widget(page);
      // The captions a run shows take part as well.
      for (QPushButton* pause : {w.btnPause, w.btnResultPause}) pause->setText(Text("Return"));
      TShortcutUse use = tabs;
      use.Where = shown->objectName();
      QStringList without;
      CollectShortcuts(shown, use, without);
      for (QPushButton* pause : {w.btnPause, w.btnResultPause}) pause->setText(Text("Pause"));
      CollectShortcuts(shown, use, without);
      for (auto& [letter, users] : use.Users) users.removeDuplicates();
      EXPECT_EQ(Clashes(use), QStringList());
      EXPECT_EQ(without, QStringList());
    }
    // Each context menu of the window, and the marking dialog's menus.
    const auto menusOf = [](QWidget* owner) {
      for (QMenu* menu : owner->findChildren<QMenu*>()) {
        TShortcutUse use{menu->objectName(), {}};
        QStringList without;
        CollectMenuShortcuts(*menu, use, without);
        EXPECT_EQ(Clashes(use), QStringList());
        EXPECT_EQ(without, QStringList()) << menu->objectName().toStdString();
      }
    };
    EXPECT_TRUE(w.findChild<QMenu*>("mnuResult"));
    EXPECT_TRUE(w.findChild<QMenu*>("mnuFolderRole"));
    menusOf(&w);
    WithMarkingDialog([&](TMarkingDialog& d) {
      TShortcutUse use{"marking dialog", {}};
      QStringList without;
      CollectShortcuts(&d, use, without);
      EXPECT_EQ(Clashes(use), QStringList());
      EXPECT_EQ(without, QStringList());
      menusOf(&d);
    });
  }
}

// Alt and a letter press the button; a label's letter reaches its control.
TEST_F(WindowTextsTest, AShortcutLetterPressesItsButton) {
  TfrmMain& w = Open();
  Pick("English");
  w.activateWindow();
  // Shortcuts are matched only in the active window, so the key must wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  Dialogs.Answers = {false};
  // Qt shows the press for a moment before the click.
  QSignalSpy clicked(w.btnParamClear, &QAbstractButton::clicked);
  QTest::keyClick(&w, Qt::Key_L, Qt::AltModifier);  // C&lear...
  // The count is looked at first because wait sees only signals sent after it starts.
  ASSERT_TRUE(clicked.count() > 0 || clicked.wait(5000));
  EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesWantClearParams")});
  QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);  // E&xclude files smaller than:
  // Focus may sit on the number field itself or on a child inside it.
  EXPECT_TRUE(w.edtMinSize->hasFocus() || w.edtMinSize->isAncestorOf(QApplication::focusWidget()));
}

// The controls of root in the order Tab goes through them (of a group of
// radio buttons Tab reaches the checked one, the arrow keys the others).
QStringList TabChain(QWidget* root) {
  QStringList names;
  QWidget* w = root;
  do {
    // The focus chain is a ring through the whole window, so the walk starts after root and ends
    // on reaching it again. In a do-while, continue still tests the condition, so skipped widgets,
    // root among them, cannot make it endless.
    w = w->nextInFocusChain();
    // Qt takes TabFocus away from the unchecked radio buttons of a group, so ClickFocus is what
    // marks them as reachable.
    const bool radio = qobject_cast<QRadioButton*>(w) && (w->focusPolicy() & Qt::ClickFocus);
    if (!root->isAncestorOf(w) || !(radio || (w->focusPolicy() & Qt::TabFocus))) continue;
    // Leaves out unnamed widgets and Qt's own inner parts, such as the line edit inside a spin
    // box.
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
    names << w->objectName();
  } while (w != root);
  return names;
}

TEST_F(WindowTextsTest, TabGoesThroughEachPageAsItReads) {
  MakeFile("a/1", "same");
  MakeFile("b/1", "same");
  TfrmMain& w = SearchRoot();
  EXPECT_EQ(TabChain(w.tbsOption),
            (QStringList{"lbxPathFind", "edtPathFind", "btnAddDir", "btnDelDir", "cmbDrive",
                         "trvDir", "btnParamClear", "btnParamOpen", "btnParamSaveAs",
                         "edtMinSize", "cmbMinSizeMetric", "rbtSearchIdentical", "rbtSearchSimilar",
                         "cmbSimilarity", "btnAbout", "btnHelp", "btnStop",
                         "btnPause", "btnFind"}));
  EXPECT_EQ(TabChain(w.tbsResult),
            (QStringList{"btnResultAutoSelect", "edtResultFilter", "cmbResultSort", "chkResultDuplicatesOnly", "chkResultPreview", "trvResult",
                         "btnResultDelete", "btnResultRemove", "btnResultCopy", "btnResultLink",
                         "btnResultClone", "btnResultSaveAs", "btnResultSaveResult",
                         "btnResultOpenResult", "btnResultUndo", "btnSearchUnreadable", "lbxResultEdit", "btnResultCancel",
                         "btnResultCancelAll", "btnResultStop", "btnResultPause",
                         "btnResultRun"}));
  EXPECT_EQ(TabChain(w.tbsSetting),
            (QStringList{"cmbLanguage", "cbxLoadLastUseParams", "cbxDeleteReadOnlyWhat",
                         "cbxDeletePermanently", "cbxAskBeforeRun", "lbxProtected", "btnProtectedAdd",
                         "btnProtectedRemove", "edtExclude", "btnExcludeAdd", "lbxExclude",
                         "btnExcludeDel", "lbxIgnore", "btnIgnoreRemove", "btnIgnoreClear",
                         "btnPictureCacheClear"}));
  WithMarkingDialog([&](TMarkingDialog& d) {
    EXPECT_EQ(TabChain(&d), (QStringList{"rbtAllWithoutOne", "rbtAllDir", "edtDir", "btnDirSel",
                                         "btnDirMenu", "cbxSubDir", "rbtKeepDir", "rbtKeepNewest",
                                         "rbtKeepOldest", "rbtKeepShortest", "rbtKeepLargestDimensions",
                                   "rbtKeepLargestFile", "rbtKeepPreferred",
                                         "lbxKeepFolders", "btnKeepAdd", "btnKeepRemove", "btnKeepUp",
                                         "rbtKeepChain", "lbxKeepChain", "btnChainAdd", "btnChainRemove",
                                         "btnChainUp", "btnOk", "btnCancel"}));
  });
}

TEST_F(WindowTextsTest, EnterInTheFolderTreeAddsTheFolder) {
  const std::string music = Folder("music");
  TfrmMain& w = Open();
  // The tree is rooted at the test's folder so that music can be reached and selected.
  ASSERT_TRUE(w.trvDir->SetRoot(Q(Root)));
  ASSERT_TRUE(w.trvDir->SelectFolder(music));
  w.trvDir->setFocus();
  QTest::keyClick(w.trvDir, Qt::Key_Return);
  // The list stores folders with a trailing "/", which Folder does not return.
  EXPECT_EQ(w.lbxPathFind->Paths().Items(), std::vector<std::string>{music + "/"});
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// ---- folders ----

TEST_F(WindowTextsTest, FoldersCanBeTypedOrPastedWithTheChecksOfTheTree) {
  const std::string photos = Folder("photos"), music = Folder("music"), docs = Folder("my docs");
  // This folder does exist, so refusing it further down is due to its name and not to a missing
  // folder.
  Folder("a;b");
  TfrmMain& w = Open();
  const auto type = [&](const std::string& text) {
    w.edtPathFind->setFocus();
    w.edtPathFind->setText(Q(text));
    QTest::keyClick(w.edtPathFind, Qt::Key_Return);
  };
  type("  " + photos + "  ");
  EXPECT_EQ(w.edtPathFind->text(), "");  // taken
  // Differs from the first entry only by the trailing "/" and still counts as the same folder.
  type(photos + "/");                     // already listed
  type(Root + "missing");
  type(Root + "a;b");
  EXPECT_EQ(w.edtPathFind->text(), Q(Root + "a;b"));  // kept for mending
  EXPECT_EQ(Dialogs.Texts(),
            (QStringList{Text("mesPathDuplicate"),
                         FormatMessage1(Text("mesFolderNotExist"), Q(Root + "missing")),
                         Text("mesPathNotStorable")}));
  // Pasted into the list: one folder a line, file addresses as well.
  QGuiApplication::clipboard()->setText(Q(music + "\nfile://" + Root + "my%20docs\n"));
  w.lbxPathFind->setFocus();
  QTest::keyClick(w.lbxPathFind, Qt::Key_V, Qt::ControlModifier);
  // The folders come in the order of their names, although photos was added first.
  EXPECT_EQ(w.lbxPathFind->Paths().Items(),
            (std::vector<std::string>{music + "/", docs + "/", photos + "/"}));
}

TEST_F(WindowTextsTest, FoldersWhoseNamesAreNotUtf8CanBeSearched) {
  const std::string one = MakeRaw("caf\xe9/one", "same"), two = MakeRaw("caf\xe9/two", "same");
  // Cuts off "one" and keeps the slash. A lone e9 byte followed by "/" is not valid UTF-8.
  const std::string folder = one.substr(0, one.size() - 3);  // ends with "/"
  TfrmMain& w = Open();
  ASSERT_TRUE(w.trvDir->SetRoot(Q(Root)));
  ASSERT_TRUE(w.trvDir->SelectFolder(folder));
  EXPECT_EQ(w.trvDir->currentIndex().data().toString(), DisplayPath("caf\xe9"));
  Click(w.btnAddDir);
  ASSERT_EQ(w.lbxPathFind->Paths().Items(), std::vector<std::string>{folder});
  // The files are only four bytes long, so a lower limit above that would hide them from the
  // search.
  w.edtMinSize->setValue(0);
  Click(w.btnFind);
  EXPECT_EQ(Groups(), (std::vector<std::vector<std::string>>{{one, two}}));
  // Typed as the list shows it, the same folder.
  w.lbxPathFind->Paths().Clear();
  // Clearing Paths changes only the data behind the list; Refresh brings the widget in line.
  w.lbxPathFind->Refresh();
  // The display form has to lead back to the original bytes, or the folder would be reported as
  // missing.
  EXPECT_TRUE(w.Params->AddTypedPath(DisplayPath(folder)));
  EXPECT_EQ(w.lbxPathFind->Paths().Items(), std::vector<std::string>{folder});
}

TEST_F(WindowTextsTest, TheFolderTreeOpensAtTheFolderLastChosen) {
  {
    TfrmMain& w = Open();
    // With nothing chosen before, the tree starts at the home folder.
    EXPECT_EQ(w.trvDir->SelectedFolder(), QFile::encodeName(QDir::homePath()).toStdString());
    const std::string mark = MakeRaw("deep/er\xe9/mark", "");
    // Drops "/mark", five characters, so the folder has no trailing slash, as SelectedFolder
    // returns it.
    const std::string deep = mark.substr(0, mark.size() - 5);
    ASSERT_TRUE(w.trvDir->SelectFolder(deep));
    Click(w.btnAddDir);
    // Ends the first session. The inner block keeps its reference w from being used after the
    // window is gone.
    CloseWindow();
  }
  TfrmMain& w = Open();
  EXPECT_EQ(w.trvDir->SelectedFolder(), Root + "deep/er\xe9");
}

}  // namespace
