#pragma once
// The About box: program name, version and two links.

#include <QDialog>

class QLabel;
class QPushButton;
class TWindowServices;

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(TWindowServices& services, QWidget* parent = nullptr);

  void lblSiteLinkClick();
  void lblMailLinkClick();

  QPushButton* btnOk;
  // lblHomePage and lblSupport, the captions before the two links, keep
  // the object names "Label1" and "Label3".
  QLabel *lblProgName, *lblVer, *lblSiteLink, *lblHomePage, *lblSupport, *lblMailLink;

 private:
  TWindowServices& S_;
};
