// Takes the README's and the help pages' pictures of the three pages and
// the two dialogs from the real main window, in English (page-*.png,
// dialog-*.png; the result page also as its list of duplicates only) and in Russian (page-*-ru.png, dialog-*-ru.png): a small
// demo tree is searched and a few commands are queued first; then a
// search for similar pictures over a few photos (page-*-pictures.png).
// Given a language and a suffix, only that language is taken (under Xvfb,
// with QT_FONT_DPI, for the pictures of the other languages).
//   screenshots OUTPUT_FOLDER [LANGUAGE SUFFIX]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <fstream>

#include "results/widgets/MarkingDialog.h"
#include "results/widgets/ResultTreeModel.h"
#include "ui/About.h"
#include "ui/MainWindow.h"
#include "ui/ParamsPage.h"
#include "ui/PlatformWidgets.h"
#include "ui/PreviewPane.h"
#include "ui/ResultPage.h"
#include "ui/SearchRun.h"

namespace {

// Fills a temporary folder with duplicate files and photographs the program's window once per
// language. Shoot opens a fresh window, lists the demo folder, searches it, queues two deletions
// and then saves the pages and dialogs as PNG files. Settle runs before each grab so that layout
// and painting are finished. Settings go to a second temporary folder, which has to be set up
// before the first window exists.
void Settle(QApplication& app) {
  // Handling one event can post others, so a single pass may not be enough.
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::sendPostedEvents();
    app.processEvents();
  }
}

// The group of the demo's two pictures.
QModelIndex PictureGroup(QTreeView& view) {
  for (int g = 0; g < view.model()->rowCount(); ++g) {
    const QModelIndex group = view.model()->index(g, 0);
    if (view.model()->index(0, 0, group).data().toString().endsWith(".png")) return group;
  }
  return {};
}

// The window in language, shown at a size that shows the pages without
// much empty room, set to search folder.
void Prepare(QApplication& app, TfrmMain& w, const std::string& folder, const QString& language) {
  const int index = w.cmbLanguage->findText(language);
  if (index >= 0) {
    w.cmbLanguage->setCurrentIndex(index);
    emit w.cmbLanguage->activated(index);
  }
  w.show();
  Settle(app);
  w.resize(w.minimumSizeHint().expandedTo(QSize(1200, 640)));
  int row = -1;
  w.lbxPathFind->Paths().AddPath(folder, &row);
  w.lbxPathFind->Refresh(row);
  w.trvDir->SetRoot(QString::fromStdString(folder));
}

// The first two files of group selected, and quick view given time to
// show them.
void CompareFirstTwo(QApplication& app, TfrmMain& w, const QModelIndex& group) {
  QTreeView& view = *w.trvResult;
  view.selectionModel()->select(view.model()->index(0, 0, group),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view.selectionModel()->select(view.model()->index(1, 0, group),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  for (int i = 0; i < 100 && w.ResultPage->pnlResultPreview->Busy(); ++i) {
    QThread::msleep(20);
    Settle(app);
  }
}

// Saves the window showing page as name + suffix.
void ShootPage(QApplication& app, TfrmMain& w, QWidget* page, const QDir& out, const QString& name) {
  w.pgcMain->setCurrentWidget(page);
  Settle(app);
  w.grab().save(out.filePath(name + ".png"));
}

void Shoot(QApplication& app, const std::string& demo, const QString& language,
           const QDir& out, const QString& suffix) {
  TfrmMain w;
  Prepare(app, w, demo, language);
  w.edtMinSize->setValue(1);
  auto shoot = [&](QWidget* page, const QString& name) { ShootPage(app, w, page, out, name + suffix); };
  shoot(w.tbsOption, "page-parameters");
  w.Search->btnFindClick();
  auto& view = *w.trvResult;
  view.setCurrentIndex(view.model()->index(1, 0, view.model()->index(0, 0)));
  w.ResultPage->btnResultDeleteClick();
  view.setCurrentIndex(view.model()->index(2, 0, view.model()->index(0, 0)));
  w.ResultPage->btnResultDeleteClick();
  shoot(w.tbsResult, "page-result");
  w.ResultPage->chkResultDuplicatesOnly->setChecked(true);
  shoot(w.tbsResult, "page-result-duplicates");
  w.ResultPage->chkResultDuplicatesOnly->setChecked(false);
  // The tree's context menu on a file line.
  view.setCurrentIndex(view.model()->index(0, 0, view.model()->index(0, 0)));
  w.ResultPage->mnuResult->popup(view.viewport()->mapToGlobal(view.visualRect(view.currentIndex()).center()));
  Settle(app);
  w.ResultPage->mnuResult->grab().save(out.filePath("menu-result" + suffix + ".png"));
  w.ResultPage->mnuResult->close();
  // Quick view comparing the two copies of a picture.
  if (w.ResultPage->pnlResultPreview->isVisibleTo(&w)) {
    const QModelIndex pictures = PictureGroup(view);
    if (pictures.isValid()) {
      CompareFirstTwo(app, w, pictures);
      shoot(w.tbsResult, "page-compare");
    }
  }
  shoot(w.tbsSetting, "page-settings");

  auto dialog = [&](QDialog& d, const QString& name) {
    d.show();
    Settle(app);
    d.grab().save(out.filePath(name + suffix + ".png"));
    d.close();
  };
  TMarkingDialog marking(w.Services(), w.Commands(), w.lbxPathFind->Paths().Items(), {}, &w);
  marking.SetKeepChain({{TKeepCriterionKind::InFolder, demo + "Photos/"},
                        {TKeepCriterionKind::Newest, {}},
                        {TKeepCriterionKind::ShortestPath, {}}});
  dialog(marking, "dialog-marking");
  TfrmAbout about(w.Services(), &w);
  dialog(about, "dialog-about");
}

// The parameters page set for similar pictures, and its result.
void ShootPictures(QApplication& app, const std::string& folder, const QString& language, const QDir& out,
                   const QString& suffix) {
  TfrmMain w;
  Prepare(app, w, folder, language);
  w.edtMinSize->setValue(0);
  w.Params->rbtSearchSimilar->click();
  auto shoot = [&](QWidget* page, const QString& name) { ShootPage(app, w, page, out, name + suffix); };
  shoot(w.tbsOption, "page-parameters-pictures");
  w.Search->btnFindClick();
  auto& view = *w.trvResult;
  view.setCurrentIndex(view.model()->index(1, 0, view.model()->index(0, 0)));
  w.ResultPage->btnResultDeleteClick();
  if (w.ResultPage->pnlResultPreview->isVisibleTo(&w)) CompareFirstTwo(app, w, view.model()->index(0, 0));
  shoot(w.tbsResult, "page-result-pictures");
  shoot(w.tbsSetting, "page-settings-pictures");
}

// A photo-like picture: a sky, hills and a sun, drawn at width x height.
QImage Landscape(int width, int height, int seed) {
  QImage picture(width, height, QImage::Format_RGB32);
  QPainter paint(&picture);
  paint.scale(width / 640.0, height / 480.0);
  QLinearGradient sky(0, 0, 0, 480);
  sky.setColorAt(0, QColor(40 + seed * 30, 90, 170));
  sky.setColorAt(1, QColor(230, 180 - seed * 20, 120));
  paint.fillRect(QRect(0, 0, 640, 480), sky);
  paint.setPen(Qt::NoPen);
  paint.setBrush(QColor(250, 220, 90));
  paint.drawEllipse(QPoint(470 - seed * 300, 120), 60, 60);
  paint.setBrush(QColor(50, 110 + seed * 40, 60));
  paint.drawEllipse(QRect(-200, 300 - seed * 80, 700, 400));
  paint.setBrush(QColor(30, 80, 50));
  paint.drawEllipse(QRect(250, 330, 600, 300));
  paint.end();
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return 2;
  QTemporaryDir config, cache, demo(QDir::tempPath() + "/demo-XXXXXX");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  QApplication app(argc, argv);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());

  const std::string root = demo.path().toStdString() + "/";
  auto file = [&](const std::string& rel, const std::string& bytes) {
    QDir().mkpath(QString::fromStdString(root + rel).section('/', 0, -2));
    std::ofstream(root + rel, std::ios::binary) << bytes;
  };
  const std::string photo(3 << 20, 'p'), song(4500000, 's'), doc(48213, 'd');
  file("Photos/2024/beach.jpg", photo);
  file("Backup/Photos/beach.jpg", photo);
  file("Music/song.flac", song);
  file("Backup/Music/song.flac", song);
  file("Downloads/song (1).flac", song);
  file("Documents/report.pdf", doc);
  file("Downloads/report.pdf", doc);

  // Two copies of a picture, one of them newer and in a longer folder.
  {
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    QPainter paint(&picture);
    paint.setBrush(QColor(250, 200, 60));
    paint.drawEllipse(QPoint(460, 130), 70, 70);
    paint.end();
    QDir().mkpath(QString::fromStdString(root + "Photos/2024"));
    QDir().mkpath(QString::fromStdString(root + "Backup/Old camera imports/2024"));
    picture.save(QString::fromStdString(root + "Photos/2024/sunset.png"));
    picture.save(QString::fromStdString(root + "Backup/Old camera imports/2024/sunset (copy).png"));
  }
  // The same photo large as a JPEG, smaller as a PNG and a WebP; another apart.
  QTemporaryDir photos(QDir::tempPath() + "/demo-XXXXXX");
  const std::string pictures = photos.path().toStdString() + "/Pictures/";
  QDir().mkpath(QString::fromStdString(pictures + "Phone"));
  Landscape(1600, 1200, 0).save(QString::fromStdString(pictures + "Phone/IMG_2041.jpg"), "JPEG", 85);
  Landscape(800, 600, 0).save(QString::fromStdString(pictures + "hills (edited).png"));
  Landscape(640, 480, 0).save(QString::fromStdString(pictures + "hills small.jpg"), "JPEG", 50);
  Landscape(1600, 1200, 1).save(QString::fromStdString(pictures + "Phone/IMG_2042.jpg"), "JPEG", 85);

  const QDir out(QString::fromLocal8Bit(argv[1]));
  // Each set starts afresh.
  auto both = [&](const QString& language, const QString& suffix) {
    QSettings("Harlowick Soft", "Quillmere 1.2").clear();
    Shoot(app, root, language, out, suffix);
    QSettings("Harlowick Soft", "Quillmere 1.2").clear();
    ShootPictures(app, pictures, language, out, suffix);
  };
  if (argc >= 4) {
    both(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
    return 0;
  }
  both("English", "");
  both(QString::fromUtf8("Русский"), "-ru");
  return 0;
}
