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
  // Two thirds of the screen, room for the page's pictures of the window.
  const QRect screen = (owner ? owner->screen() : QGuiApplication::primaryScreen())->availableGeometry();
  const int width = std::max(fontMetrics().averageCharWidth() * 90, screen.width() * 2 / 3);
  resize(QSize(width, screen.height() * 2 / 3).boundedTo(screen.size()));
}

void THelpWindow::ShowPage(const QString& path) {
  Browser->setSource(QUrl::fromLocalFile(path));
  show();
  raise();
  activateWindow();
}
