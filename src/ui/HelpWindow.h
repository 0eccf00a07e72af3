#pragma once
// The help page in a window of the program's own, for a desktop with no
// browser to show it: the page and the pages it links to, with back and
// forward through the browser's keys.

#include <QDialog>

class QTextBrowser;

class THelpWindow : public QDialog {
  Q_OBJECT
 public:
  THelpWindow(const QString& caption, QWidget* owner);
  // Shows the page at path (an HTML file) and brings the window forward.
  void ShowPage(const QString& path);

  QTextBrowser* Browser;
};
