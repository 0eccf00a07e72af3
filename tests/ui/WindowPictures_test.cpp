// A search for similar pictures through the real window: the kind chosen
// on the parameters page, the groups with their dimensions and distances,
// keep rules by dimensions and file size, a run and its undo, no link or
// clone between pictures that differ, and the result file both ways.

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>

#include "pictures/PictureSamples.h"
#include "diverse/FormatSize.h"
#include "diverse/widgets/ShownPath.h"
#include "pictures/PictureCache.h"
#include "results/ResultJson.h"
#include "ui/ResultWindowFixture.h"
#include "ui/PreviewPane.h"
#include "ui/ResultPage.h"
#include "ui/SearchSummary.h"
#include "ui/SettingsPage.h"

namespace {

class WindowPicturesTest : public ResultWindowTest {
 protected:
  // A photo as a large JPEG of few bytes and as a half-size PNG of many
  // more; another photo that must stay apart.
  void MakePictures() {
    const TRgbImage photo = SyntheticPhoto(TPhotoKind(0), 7, 640, 480);
    Large = MakeRaw("p/large.jpg", EncodeJpeg(photo, 40));
    Heavy = MakeRaw("p/heavy.png", EncodePng(Resized(photo, 320, 240)));
    Other = MakeRaw("p/other.jpg", EncodeJpeg(SyntheticPhoto(TPhotoKind(1), 99, 640, 480), 80));
    ASSERT_LT(Size(Large), Size(Heavy)) << "the smaller picture must be the larger file";
  }
  static int64_t Size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
  }
  TfrmMain& SearchPictures() {
    Open();
    Window->findChild<QRadioButton*>("rbtSearchSimilar")->click();
    return SearchRoot(Root + "p/");
  }
  QPushButton* ResultButton(const char* name) { return Window->findChild<QPushButton*>(name); }
  void Run() { Click(ResultButton("btnResultRun")); }
  QString Cell(const std::string& path, int column) const {
    return Tree()->index(FileIndex(path).row(), column, FileIndex(path).parent()).data().toString();
  }

  std::string Large, Heavy, Other;
};

TEST_F(WindowPicturesTest, TheSearchGroupsPicturesThatLookAlikeWithTheirFacts) {
  MakePictures();
  TfrmMain& w = SearchPictures();
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  // The larger dimensions lead the group, though the other is the larger file.
  ASSERT_EQ(Groups(), (std::vector<std::vector<std::string>>{{Large, Heavy}}));
  const TResultGroup& group = *w.Result().GroupAt(0);
  EXPECT_EQ(group.Kind, TGroupKind::Similar);
  EXPECT_EQ(group.Files[0]->Picture().Distance, 0);
  EXPECT_EQ(Cell(Large, TResultTreeModel::DimensionsColumn), QString::fromUtf8("640 \u00d7 480 JPEG"));
  EXPECT_EQ(Cell(Heavy, TResultTreeModel::DimensionsColumn), QString::fromUtf8("320 \u00d7 240 PNG"));
  EXPECT_EQ(Cell(Heavy, TResultTreeModel::DistanceColumn), QString::number(group.Files[1]->Picture().Distance));
  EXPECT_EQ(Cell(Heavy, TResultTreeModel::SizeColumn), QString::fromStdString(FormatSize(Size(Heavy))));
  EXPECT_FALSE(w.trvResult->isColumnHidden(TResultTreeModel::DimensionsColumn));
  EXPECT_FALSE(w.trvResult->isColumnHidden(TResultTreeModel::DistanceColumn));
  // Every picture at its own size in the totals.
  EXPECT_EQ(Totals(), TotalsFor(Size(Large) + Size(Heavy), 0, Size(Large)));

  // The kind is kept for the next session, and an identical-file search
  // shows no picture columns.
  CloseWindow();
  TfrmMain& again = Open();
  EXPECT_TRUE(again.findChild<QRadioButton*>("rbtSearchSimilar")->isChecked());
  again.findChild<QRadioButton*>("rbtSearchIdentical")->click();
  MakeRaw("p/copy.jpg", ReadAll(Large));
  SearchRoot(Root + "p/");
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(again.Result().GroupAt(0)->Kind, TGroupKind::Identical);
  EXPECT_TRUE(again.trvResult->isColumnHidden(TResultTreeModel::DimensionsColumn));
  EXPECT_TRUE(again.trvResult->isColumnHidden(TResultTreeModel::DistanceColumn));
}

// The picture columns, hidden until a picture search, show their values
// whole when they appear: on a first start and after a session that kept
// its view with them hidden.
TEST_F(WindowPicturesTest, ThePictureColumnsShowTheirValuesWhole) {
  const TRgbImage photo = SyntheticPhoto(TPhotoKind(0), 7, 1600, 1200);
  MakeRaw("p/IMG_2041.jpg", EncodeJpeg(photo, 40));
  MakeRaw("p/small.jpg", EncodeJpeg(Resized(photo, 800, 600), 60));
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session);
    TfrmMain& w = SearchPictures();
    const auto groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    const QFontMetrics metrics(w.trvResult->font());
    for (const std::string& path : groups[0]) {
      const QString text = Cell(path, TResultTreeModel::DimensionsColumn);
      // The text and a cell's margins, a blank each side.
      EXPECT_GE(w.trvResult->columnWidth(TResultTreeModel::DimensionsColumn),
                metrics.horizontalAdvance(text) + 2 * metrics.horizontalAdvance(' '))
          << text.toStdString();
    }
    // The next session starts from the view this one keeps, picture columns
    // hidden by an identical-file search.
    w.findChild<QRadioButton*>("rbtSearchIdentical")->click();
    SearchRoot(Root + "p/");
    CloseWindow();
  }
}

// In a right-to-left window a picture's dimensions stay one left-to-right
// run: "640 × 480 JPEG", not "JPEG 480 × 640".
TEST_F(WindowPicturesTest, DimensionsReadLeftToRightInAMirroredWindow) {
  MakePictures();
  SearchPictures();
  Pick("العربية");
  const QString cell = Cell(Large, TResultTreeModel::DimensionsColumn);
  EXPECT_EQ(cell, kLeftToRightIsolate + QString::fromUtf8("640 \u00d7 480 JPEG") + kPopDirectionalIsolate);
}

TEST_F(WindowPicturesTest, KeepRulesByDimensionsAndByFileSizeThenRunAndUndo) {
  MakePictures();
  SearchPictures();
  WithMarkingDialog([&](TMarkingDialog& d) {
    d.rbtKeepLargestFile->click();
    Click(d.btnOk);
  });
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + Large});
  Dialogs.Answers = {true};
  Click(Window->btnResultCancelAll);
  WithMarkingDialog([&](TMarkingDialog& d) {
    d.rbtKeepLargestDimensions->click();
    Click(d.btnOk);
  });
  ASSERT_EQ(Lines(), std::vector<std::string>{"Delete: " + Heavy});

  Run();
  EXPECT_FALSE(Exists(Heavy));
  EXPECT_TRUE(Exists(Large));
  EXPECT_TRUE(Lines().empty());
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  Click(ResultButton("btnResultUndo"));
  EXPECT_EQ(Size(Heavy), int64_t(EncodePng(Resized(SyntheticPhoto(TPhotoKind(0), 7, 640, 480), 320, 240)).size()));
  // Back in its group, still a picture of it.
  ASSERT_EQ(Groups(), (std::vector<std::vector<std::string>>{{Large, Heavy}}));
  EXPECT_EQ(Window->Result().GroupAt(0)->Kind, TGroupKind::Similar);
  EXPECT_EQ(Cell(Heavy, TResultTreeModel::DimensionsColumn), QString::fromUtf8("320 \u00d7 240 PNG"));
}

TEST_F(WindowPicturesTest, PicturesThatDifferAreNeverLinkedOrCloned) {
  MakePictures();
  SearchPictures();
  for (const char* button : {"btnResultLink", "btnResultClone"}) {
    SCOPED_TRACE(button);
    Dialogs.Shown.clear();
    ClickFile(Heavy);
    Click(ResultButton(button));
    EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesPicturesDiffer")});
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(Bold(Heavy));
  }
  // Nor can the list be given one directly.
  EXPECT_EQ(Window->Commands().Add(Window->Result().FindResultNode(Heavy), TCommandKind::Link), -1);
  EXPECT_EQ(Window->Commands().Add(Window->Result().FindResultNode(Heavy), TCommandKind::Clone), -1);
}

TEST_F(WindowPicturesTest, DeletingEveryPictureOfAGroupAsksFirst) {
  MakePictures();
  SearchPictures();
  // Both selected: the group keeps one, as it keeps a copy.
  ClickFile(Large);
  ClickWith(FileIndex(Heavy), Qt::ControlModifier);
  Click(Window->btnResultDelete);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + Heavy});
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_TRUE(Dialogs.Shown[0].Text.contains(Text("mesCopyKept"))) << Dialogs.Shown[0].Text.toStdString();
  // The picture that stays is gone since the search: the run would leave
  // none of the group, and asks; No changes nothing.
  ASSERT_EQ(::unlink(Large.c_str()), 0);
  Dialogs.Shown.clear();
  Dialogs.Answers = {false};
  Run();
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesRunLosesEveryCopy", 1), "1")});
  EXPECT_TRUE(Exists(Heavy));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + Heavy});
}

TEST_F(WindowPicturesTest, ExportedAndImportedTheGroupStaysOneOfSimilarPictures) {
  MakePictures();
  TfrmMain& w = SearchPictures();
  const TResultGroup& found = *w.Result().GroupAt(0);
  const int distance = found.Files[1]->Picture().Distance;
  ASSERT_GT(distance, 0);
  Dialogs.Files.push_back(Q(Root + "result.json"));
  Click(w.btnResultSaveResult);
  const TSavedResult saved = ParseResultJson(ReadAll(Root + "result.json"));
  ASSERT_EQ(saved.Groups.size(), 1u);
  EXPECT_TRUE(saved.Groups[0].Similar);
  EXPECT_EQ(saved.Groups[0].Files[1].Distance, distance);
  EXPECT_EQ(saved.Groups[0].Files[1].Width, 320u);
  EXPECT_EQ(saved.Groups[0].Files[1].Format, "PNG");

  CloseWindow();
  TfrmMain& again = Open();
  Dialogs.Files.push_back(Q(Root + "result.json"));
  Click(again.btnResultOpenResult);
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
  ASSERT_EQ(Groups(), (std::vector<std::vector<std::string>>{{Large, Heavy}}));
  const TResultGroup& opened = *again.Result().GroupAt(0);
  EXPECT_EQ(opened.Kind, TGroupKind::Similar);
  EXPECT_FALSE(opened.Proven);
  EXPECT_EQ(opened.Files[1]->Picture().Distance, distance);
  EXPECT_EQ(Cell(Large, TResultTreeModel::DimensionsColumn), QString::fromUtf8("640 \u00d7 480 JPEG"));
  EXPECT_EQ(Totals(), TotalsFor(Size(Large) + Size(Heavy), 0, Size(Large)));

  // A picture of an opened similar group goes while another stays: its
  // bytes are not compared with the other's, which differ.
  ClickFile(Heavy);
  Click(again.btnResultDelete);
  Run();
  EXPECT_FALSE(Exists(Heavy));
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Exists(Large));
}

TEST_F(WindowPicturesTest, TheSettingsPageShowsThePictureCacheAndClearsIt) {
  MakePictures();
  SearchPictures();
  TSettingsPage& page = *Window->findChild<TSettingsPage*>("tbsSetting");
  page.ShowPictureCacheSize();
  ASSERT_FALSE(page.PictureCacheFile.empty());
  EXPECT_TRUE(Exists(page.PictureCacheFile));
  EXPECT_TRUE(page.btnPictureCacheClear->isEnabled());
  EXPECT_FALSE(page.lblPictureCache->text().contains(QString::fromStdString(FormatSize(0)) + " "));
  Click(page.btnPictureCacheClear);
  EXPECT_FALSE(Exists(page.PictureCacheFile));
  EXPECT_FALSE(page.btnPictureCacheClear->isEnabled());
  EXPECT_EQ(page.lblPictureCache->text(),
            FormatMessage1(Text("PictureCacheSize"), QString::fromStdString(FormatSize(0)) + " " + Text("UnitBytes")));
}

// Quick view turns a picture by its EXIF orientation, and gives its
// dimensions as shown.
TEST_F(WindowPicturesTest, QuickViewTurnsAPictureByItsOrientation) {
  const TRgbImage shown = SyntheticPhoto(TPhotoKind(2), 3, 480, 640);  // portrait
  const std::string turned = MakeRaw("p/turned.jpg", EncodeJpeg(StoredForOrientation(shown, 6), 90, 6));
  const TPreviewResult preview = LoadPreview(turned, QSize(1000, 1000));
  EXPECT_EQ(preview.PictureSize, QSize(480, 640));
  EXPECT_EQ(preview.Picture.size(), QSize(480, 640));
}

// A damaged cache is set aside and the search goes on; the window says so
// once the search has ended.
TEST_F(WindowPicturesTest, ADamagedCacheIsToldAndTheSearchGoesOn) {
  MakePictures();
  const std::string cache = DefaultPictureCacheFile();
  ASSERT_FALSE(cache.empty());
  QDir().mkpath(QString::fromStdString(cache).section('/', 0, -2));
  WriteFile(cache, std::string(4096, 'x'));
  Open();
  Window->findChild<QRadioButton*>("rbtSearchSimilar")->click();
  AddFolder(Root + "p/");
  Window->edtMinSize->setValue(0);
  QTest::mouseClick(Window->btnFind, Qt::LeftButton);
  EXPECT_EQ(Groups(), (std::vector<std::vector<std::string>>{{Large, Heavy}}));
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_TRUE(Dialogs.Shown[0].Text.startsWith(Text("mesPictureCacheSetAside").section("%s", 0, 0)))
      << Dialogs.Shown[0].Text.toStdString();
  // Set aside beside it, and a new cache in its place.
  const QStringList aside = QDir(QString::fromStdString(cache).section('/', 0, -2)).entryList({"*broken*"});
  EXPECT_EQ(aside.size(), 1);
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  Window->pgcMain->setCurrentWidget(Window->tbsOption);
  QTest::mouseClick(Window->btnFind, Qt::LeftButton);
  EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("\n").toStdString();
}

// Pictures that cannot be decoded are listed after the search with the
// reason of each in the window's language, not as a system error, in the
// message, the summary's list and the saved result.
TEST_F(WindowPicturesTest, UndecodablePicturesAreToldWithTheirReasons) {
  MakePictures();
  std::string jpeg = EncodeJpeg(SyntheticPhoto(TPhotoKind(2), 5, 320, 240), 80);
  std::string bmp = EncodeBmp(SyntheticPhoto(TPhotoKind(3), 5, 16, 16));
  bmp[30] = 1;  // run-length coded at 8 bits: not read here
  const std::string ihdr = std::string("IHDR\0\0\x75\x30\0\0\x75\x30\x08\x02\0\0\0", 17);  // 30000 x 30000
  const struct {
    std::string Path;
    const char* Key;
  } cases[] = {
      {MakeRaw("p/cut.jpg", jpeg.substr(0, jpeg.size() / 2)), "PictureUnreadableTruncated"},
      {MakeRaw("p/notes.png", "these are notes, not a picture\n"), "PictureUnreadableNotPicture"},
      {MakeRaw("p/huge.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0D", 12) + ihdr + "\0\0\0\0"),
       "PictureUnreadableTooLarge"},
      {MakeRaw("p/coded.bmp", bmp), "PictureUnreadableUnsupported"},
  };
  for (const char* language : {"English", "Русский"}) {
    SCOPED_TRACE(language);
    Open();
    Pick(language);
    Dialogs.Shown.clear();
    Window->findChild<QRadioButton*>("rbtSearchSimilar")->click();
    AddFolder(Root + "p/");
    Window->edtMinSize->setValue(0);
    QTest::mouseClick(Window->btnFind, Qt::LeftButton);
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::string>>{{Large, Heavy}}));
    ASSERT_EQ(Dialogs.Shown.size(), 1u) << Dialogs.Texts().join("\n").toStdString();
    const QString told = Dialogs.Shown[0].Text;
    EXPECT_TRUE(told.startsWith(FormatArgs(CountText("mesUnreadableFiles", 4), {"4", "%"}).section('%', 0, 0)))
        << told.toStdString();
    const TSearchSummary& summary = *Window->ResultPage->pnlSearchSummary;
    ASSERT_EQ(summary.Figures().Unreadable.size(), 4u);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Path);
      const QString line = Q(c.Path) + ": " + Text(c.Key);
      EXPECT_TRUE(told.contains(line)) << told.toStdString();
      EXPECT_TRUE(UnreadableLines(Window->Services(), summary.Figures().Unreadable, summary.Figures().Reasons)
                      .split('\n')
                      .contains(line));
    }
    EXPECT_FALSE(told.contains(Text("SysErrEINVAL"))) << told.toStdString();
    // The saved result gives the reason in the engine's own words.
    Dialogs.Files.push_back(Q(Root + "result.json"));
    Click(Window->btnResultSaveResult);
    const TSavedResult saved = ParseResultJson(ReadAll(Root + "result.json"));
    std::vector<std::string> reasons;
    for (const auto& u : saved.Unreadable) reasons.push_back(u.Error);
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), "truncated picture"), 1);
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), "picture too large"), 1);
    CloseWindow();
  }
}

// Pictures made "not duplicates" from the result's menu leave the result,
// and every later search of similar pictures leaves them out as an
// identical-file search does.
TEST_F(WindowPicturesTest, PicturesOnTheIgnoreListStayOutOfLaterSearches) {
  MakePictures();
  SearchPictures();
  ClickFile(Large);
  ClickWith(FileIndex(Heavy), Qt::ControlModifier);
  QTreeView* tree = Window->trvResult;
  const QPoint at = tree->visualRect(FileIndex(Heavy)).center();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(tree->viewport(), &menu);
  auto* ignore = Window->ResultPage->mnuResult->findChild<QAction*>("actResultIgnoreFiles");
  ASSERT_TRUE(ignore && ignore->isEnabled());
  ignore->trigger();
  Window->ResultPage->mnuResult->hide();
  EXPECT_TRUE(Groups().empty());

  Window->pgcMain->setCurrentWidget(Window->tbsOption);
  QTest::mouseClick(Window->btnFind, Qt::LeftButton);
  EXPECT_TRUE(Groups().empty());
  EXPECT_TRUE(Exists(Large) && Exists(Heavy));
  // Another picture like them: the pair stays apart, each grouped with it.
  const std::string third =
      MakeRaw("p/third.jpg", EncodeJpeg(Resized(SyntheticPhoto(TPhotoKind(0), 7, 640, 480), 480, 360), 70));
  Window->pgcMain->setCurrentWidget(Window->tbsOption);
  QTest::mouseClick(Window->btnFind, Qt::LeftButton);
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Groups()[0].size(), 3u);
  EXPECT_TRUE(InResult(third) && InResult(Large) && InResult(Heavy));
}

// The text report and the exports of a similar-pictures result carry each
// picture's facts, their titles in the window's language.
TEST_F(WindowPicturesTest, TheReportAndTheExportsGiveThePicturesFacts) {
  MakePictures();
  TfrmMain& w = SearchPictures();
  Pick("Русский");
  const int distance = w.Result().GroupAt(0)->Files[1]->Picture().Distance;
  Dialogs.Files.push_back(Q(Root + "report.txt"));
  Click(w.findChild<QPushButton*>("btnResultSaveAs"));
  EXPECT_EQ(ReadAll(Root + "report.txt"), "2 pictures\r\n  0\t640x480\tJPEG\t" + FormatSize(Size(Large)) + "\t" + Large +
                                               "\r\n  " + std::to_string(distance) + "\t320x240\tPNG\t" +
                                               FormatSize(Size(Heavy)) + "\t" + Heavy + "\r\n");
  Dialogs.Files.push_back(Q(Root + "result.csv"));
  Click(w.btnResultSaveResult);
  EXPECT_NE(ReadAll(Root + "result.csv")
                .find("\r\n1," + std::to_string(Size(Heavy)) + "," + Heavy + ",",
                      0),
            std::string::npos);
  EXPECT_NE(ReadAll(Root + "result.csv").find(",320,240,PNG," + std::to_string(distance) + "\r\n"), std::string::npos);
  Dialogs.Files.push_back(Q(Root + "result.html"));
  Click(w.btnResultSaveResult);
  const std::string html = ReadAll(Root + "result.html");
  EXPECT_NE(html.find("<title>" + Text("ExportTitlePictures").toStdString() + "</title>"), std::string::npos);
  EXPECT_NE(html.find("<th>" + Text("ColumnDimensions").toStdString() + "</th><th>" +
                      Text("ColumnDistance").toStdString() + "</th>"),
            std::string::npos);
  EXPECT_NE(html.find("320 \u00d7 240 PNG</td><td class=\"size\">" + std::to_string(distance) + "</td>"),
            std::string::npos);
}

}  // namespace
