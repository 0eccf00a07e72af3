#include "ui/HelpWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString& caption, QWidget* owner) : QDialog(owner) {
  setObjectName("frmHelp");
  setWindowTitle(caption);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Browser = new QTextBrowser(this);
  Browser->setObjectName("edtHelp");
  // Links to other pages of the help open here; addresses on the web in
  // whatever the desktop has.
  Browser->setOpenExternalLinks(true);
  layout->addWidget(Browser);
  // Some 80 characters wide and two thirds of the screen high.
  const QRect screen = (owner ? owner->screen() : QGuiApplication::primaryScreen())->availableGeometry();
  resize(QSize(fontMetrics().averageCharWidth() * 90, screen.height() * 2 / 3).boundedTo(screen.size()));
}

void THelpWindow::ShowPage(const QString& path) {
  Browser->setSource(QUrl::fromLocalFile(path));
  show();
  raise();
  activateWindow();
}
