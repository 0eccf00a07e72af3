// Measures the main window itself (offscreen):
//   window_bench search FOLDER        a whole search through the real window
//   window_bench build GROUPS FILES   building a result of GROUPS groups with
//                                     FILES files each, then all-but-first
//                                     marking, the result with its commands
//                                     exported to a result file and imported
//                                     again, and cancelling all
//   window_bench select GROUPS FILES  the same result, then STEPS moves of
//                                     the selection from file to file (and
//                                     to two files at once) with the
//                                     preview shown, and page-by-page
//                                     scrolling through the whole tree
//   window_bench view GROUPS FILES    the same result on the result page,
//                                     then each column sorted both ways,
//                                     the filter typed and cleared, and the
//                                     list of duplicates only shown, sorted
//                                     and left, each step drawn
//   window_bench keep GROUPS FILES    the same result with all but the first
//                                     marked, then "keep this one" on files
//                                     spread over the tree, without and with
//                                     a filter typed
//   window_bench start PATTERNS       the window's start-up with PATTERNS
//                                     exclusion patterns stored (every
//                                     tenth one twice), as far as shown
// Prints what it did and how long each part took; run it under hyperfine or
// /usr/bin/time for wall time and peak memory.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>

#include "diverse/widgets/Dialogs.h"
#include "results/AutoMark.h"
#include "ui/MainWindow.h"
#include "ui/PlatformWidgets.h"
#include "results/widgets/ResultTreeModel.h"
#include "results/widgets/ResultTreeView.h"
#include "ui/PreviewPane.h"
#include "ui/ResultPage.h"
#include "ui/SearchRun.h"
#include "ui/SettingsPage.h"

namespace {
// Answers every question with Yes and prints every message.
class TQuietDialogs : public TDialogs {
 public:
  void Message(Icon, const QString&, const QString& text) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  bool Question(const QString&, const QString&) override { return true; }
  std::optional<std::string> SelectFolder(const std::string&) override { return std::nullopt; }
  std::optional<QString> OpenFile(const QString&, const QString&) override { return ResultFile; }
  std::optional<QString> SaveFile(const QString&, const QString&) override { return ResultFile; }
  QString ResultFile;  // what the file dialogs choose
  void OpenUrl(const QString&) override {}
};

double Ms(QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  TQuietDialogs dialogs;
  QElapsedTimer t;

  if (argc == 3 && std::strcmp(argv[1], "start") == 0) {
    const int count = std::atoi(argv[2]);
    QStringList patterns;
    for (int i = 0; i < count; ++i) patterns << QStringLiteral("cache-%1/*.tmp").arg(i % 10 == 9 ? i - 1 : i);
    QSettings("Harlowick Soft", "Quillmere 1.2").setValue("ExcludePatterns", patterns);
    t.start();
    TfrmMain w(&dialogs);
    w.show();
    app.processEvents();
    std::printf("start: %d patterns stored, %zu kept, %.0f ms\n", count, w.Settings->ExcludePatterns().size(),
                Ms(t));
    return 0;
  }

  TfrmMain w(&dialogs);
  w.show();

  if (argc == 3 && std::strcmp(argv[1], "search") == 0) {
    std::string folder = argv[2];
    if (folder.back() != '/') folder += '/';
    int row = -1;
    w.lbxPathFind->Paths().AddPath(folder, &row);
    w.lbxPathFind->Refresh(row);
    w.edtMinSize->setValue(0);
    t.start();
    w.Search->btnFindClick();
    std::printf("search: %d groups, %d files, %.0f ms\n", w.Result().GroupCount(),
                w.Result().FileCount(), Ms(t));
    return 0;
  }
  const bool select = argc == 4 && std::strcmp(argv[1], "select") == 0;
  const bool view = argc == 4 && std::strcmp(argv[1], "view") == 0;
  const bool keep = argc == 4 && std::strcmp(argv[1], "keep") == 0;
  if (argc == 4 && (std::strcmp(argv[1], "build") == 0 || select || view || keep)) {
    const int groups = std::atoi(argv[2]), files = std::atoi(argv[3]);
    TFileList list;
    auto folder = std::make_shared<const std::string>("/bench/folder/");
    for (int g = 0; g < groups; ++g)
      for (int f = 0; f < files; ++f) {
        TFileItem item;
        item.Path = folder;
        item.Name = "group" + std::to_string(g) + "-file" + std::to_string(f);
        item.Size = 1000 + (g * 7919) % 100000;  // sizes in no particular order
        item.Group = uint32_t(g + 1);
        item.Identity.Inode = ino_t(g * files + f + 1);
        item.Identity.Size = item.Size;
        item.Identity.MTime.Sec = 1600000000 + (int64_t(g) * 104729 + f * 7) % 50000000;
        list.push_back(std::move(item));
      }
    t.start();
    w.Search->BuildResultTree(list);
    app.processEvents();
    std::printf("build: %d groups, %d files, %.0f ms\n", w.Result().GroupCount(),
                w.Result().FileCount(), Ms(t));
    if (view) {
      w.resize(1280, 900);
      w.pgcMain->setCurrentWidget(w.tbsResult);
      app.processEvents();
      TResultTreeView* tree = w.ResultPage->trvResult;
      double slowest = 0;
      const auto step = [&](const char* what, const std::function<void()>& act) {
        t.start();
        act();
        tree->viewport()->repaint();
        app.processEvents();
        const double ms = Ms(t);
        slowest = std::max(slowest, ms);
        std::printf("%-40s %8.1f ms\n", what, ms);
      };
      const char* names[] = {"name",  "folder", "kept file",  "size",    "modified",
                             "files", "wasted", "dimensions", "distance"};
      static_assert(std::size(names) == TResultTreeModel::ColumnCount, "a name for each column");
      const auto sortBoth = [&](const char* list) {
        for (int column = 0; column < TResultTreeModel::ColumnCount; ++column) {
          if (column == TResultTreeModel::KeptColumn && !w.ResultPage->chkResultDuplicatesOnly->isChecked())
            continue;
          for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const std::string what = std::string(list) + ": sort by " + names[column] +
                                     (order == Qt::AscendingOrder ? ", ascending" : ", descending");
            step(what.c_str(), [&] { tree->sortByColumn(column, order); });
          }
        }
      };
      sortBoth("tree");
      step("tree: filter \"file7\"", [&] { w.ResultPage->edtResultFilter->setText("file7"); });
      step("tree: filter \"group12\"", [&] { w.ResultPage->edtResultFilter->setText("group12"); });
      step("tree: filter \"file\" (every file shown)", [&] { w.ResultPage->edtResultFilter->setText("file"); });
      step("tree: filter \"file7\" again", [&] { w.ResultPage->edtResultFilter->setText("file7"); });
      step("tree: sort by name while filtered", [&] { tree->sortByColumn(TResultTreeModel::NameColumn, Qt::AscendingOrder); });
      step("tree: sort by size while filtered", [&] { tree->sortByColumn(TResultTreeModel::SizeColumn, Qt::DescendingOrder); });
      step("tree: filter cleared", [&] { w.ResultPage->edtResultFilter->clear(); });
      step("duplicates only shown", [&] { w.ResultPage->chkResultDuplicatesOnly->setChecked(true); });
      sortBoth("duplicates only");
      step("duplicates only: filter \"file7\"", [&] { w.ResultPage->edtResultFilter->setText("file7"); });
      step("duplicates only: sort by name while filtered", [&] { tree->sortByColumn(TResultTreeModel::NameColumn, Qt::DescendingOrder); });
      step("duplicates only: filter cleared", [&] { w.ResultPage->edtResultFilter->clear(); });
      step("tree shown again", [&] { w.ResultPage->chkResultDuplicatesOnly->setChecked(false); });
      std::printf("view: %d files, slowest step %.1f ms\n", w.Result().FileCount(), slowest);
      return 0;
    }
    if (keep) {
      w.resize(1280, 900);
      w.pgcMain->setCurrentWidget(w.tbsResult);
      MarkAllButFirst(w.Commands());
      w.ResultPage->AfterBatchMarking();
      app.processEvents();
      QTreeView* tree = w.trvResult;
      QAbstractItemModel* model = tree->model();
      for (const char* filter : {"", "file1"}) {
        w.ResultPage->edtResultFilter->setText(filter);
        app.processEvents();
        const int steps = 200;
        double all = 0, slowest = 0;
        for (int i = 0; i < steps; ++i) {
          const QModelIndex group = model->index(int((int64_t(i) * 7919) % groups), 0);
          // In the filtered tree, a file it shows.
          const QModelIndex file = model->index(*filter ? 1 % files : (i * 13 + 5) % files, 0, group);
          tree->selectionModel()->setCurrentIndex(file, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
          app.processEvents();
          t.start();
          w.ResultPage->KeepSelectedFiles();
          app.processEvents();
          const double one = Ms(t);
          all += one;
          slowest = std::max(slowest, one);
        }
        std::printf("keep this one%s: %d steps, %d commands, %.3f ms on average, slowest %.3f ms\n",
                    *filter ? " (filtered)" : "", steps, w.Commands().Count(), all / steps, slowest);
      }
      return 0;
    }
    if (select) {
      // Steps spread over the whole tree; each one a click's worth of work
      // and the events it leaves.
      // The result page shown, at a usual window size, so every step is drawn.
      w.resize(1280, 900);
      w.pgcMain->setCurrentWidget(w.tbsResult);
      app.processEvents();
      QTreeView* tree = w.trvResult;
      QAbstractItemModel* model = tree->model();
      const int steps = 2000;
      double single = 0, pair = 0, slowest = 0;
      std::vector<double> stepTimes;
      for (int i = 0; i < steps; ++i) {
        const QModelIndex group = model->index(int((int64_t(i) * 7919) % groups), 0);
        const QModelIndex file = model->index(i % files, 0, group);
        const QModelIndex other = model->index((i + 1) % files, 0, group);
        t.start();
        tree->selectionModel()->setCurrentIndex(file, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        app.processEvents();
        const double one = Ms(t);
        t.start();
        tree->selectionModel()->select(other, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        app.processEvents();
        const double two = Ms(t);
        single += one;
        pair += two;
        slowest = std::max({slowest, one, two});
        stepTimes.push_back(one);
        stepTimes.push_back(two);
      }
      std::sort(stepTimes.begin(), stepTimes.end());
      while (w.ResultPage->pnlResultPreview->Busy()) app.processEvents();
      std::printf("select: %d steps, one file %.3f ms, two files %.3f ms on average, 99th percentile %.3f ms, "
                  "slowest %.3f ms\n",
                  steps, single / steps, pair / steps, stepTimes[stepTimes.size() * 99 / 100], slowest);
      // A page down at a time, each drawn, from the top to the bottom.
      QScrollBar* bar = tree->verticalScrollBar();
      bar->setValue(0);
      app.processEvents();
      int pages = 0;
      double scrolled = 0, slowestPage = 0;
      while (bar->value() < bar->maximum() && pages < 100000) {
        t.start();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        tree->viewport()->repaint();
        app.processEvents();
        const double one = Ms(t);
        scrolled += one;
        slowestPage = std::max(slowestPage, one);
        ++pages;
      }
      std::printf("scroll: %d pages of %d rows, %.3f ms on average, slowest %.3f ms\n", pages, bar->pageStep(),
                  pages ? scrolled / pages : 0.0, slowestPage);
      return 0;
    }
    t.start();
    MarkAllButFirst(w.Commands());
    w.ResultPage->AfterBatchMarking();
    app.processEvents();
    std::printf("all but the first: %d commands, %.0f ms\n", w.Commands().Count(), Ms(t));
    dialogs.ResultFile = qEnvironmentVariableIsSet("KEEP_RESULT") ? qEnvironmentVariable("KEEP_RESULT") : config.path() + "/result.json";
    t.start();
    w.ResultPage->btnResultSaveResultClick();
    std::printf("export: %lld bytes, %.0f ms\n", (long long)QFileInfo(dialogs.ResultFile).size(), Ms(t));
    t.start();
    w.ResultPage->btnResultOpenResultClick();
    app.processEvents();
    std::printf("import: %d groups, %d files, %d commands, %.0f ms\n", w.Result().GroupCount(),
                w.Result().FileCount(), w.Commands().Count(), Ms(t));
    t.start();
    w.ResultPage->btnResultCancelAllClick();
    app.processEvents();
    std::printf("cancel all: %d commands left, %.0f ms\n", w.Commands().Count(), Ms(t));
    return 0;
  }
  std::fprintf(stderr,
               "usage: window_bench search FOLDER | build GROUPS FILES | select GROUPS FILES | view GROUPS FILES | "
               "keep GROUPS FILES | start PATTERNS\n");
  return 2;
}
