// Takes the README's pictures of the three pages from the real main window:
// a small demo tree is searched and a few commands are queued first.
//   screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <fstream>

#include "results/widgets/ResultTreeModel.h"
#include "ui/MainWindow.h"
#include "ui/PlatformWidgets.h"
#include "ui/ResultPage.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QTemporaryDir config, demo;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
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

  TfrmMain w;
  w.resize(640, 480);
  w.show();
  int row = -1;
  w.lbxPathFind->Paths().AddPath(root, &row);
  w.lbxPathFind->Refresh(row);
  w.trvDir->SetRoot(demo.path());
  w.edtMinSize->setValue(1);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  auto shoot = [&](QWidget* page, const char* name) {
    w.pgcMain->setCurrentWidget(page);
    for (int i = 0; i < 20; ++i) app.processEvents();
    w.grab().save(out.filePath(name));
  };
  shoot(w.tbsOption, "page-parameters.png");
  w.btnFind->click();
  auto& view = *w.trvResult;
  view.setCurrentIndex(view.model()->index(1, 0, view.model()->index(0, 0)));
  w.ResultPage->btnResultDeleteClick();
  view.setCurrentIndex(view.model()->index(2, 0, view.model()->index(0, 0)));
  w.ResultPage->btnResultDeleteClick();
  shoot(w.tbsResult, "page-result.png");
  shoot(w.tbsSetting, "page-settings.png");
  return 0;
}
