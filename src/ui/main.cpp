/*
 * Creates QApplication before the window, which needs it, and returns the event loop's result.
 */
#include <QApplication>

#include "ui/MainWindow.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName("io.github.harlowick.quillmere");
  TfrmMain frmMain;
  frmMain.show();
  return app.exec();
}
