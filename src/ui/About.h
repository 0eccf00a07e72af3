#pragma once
// The About box: program name, version and two links.

#include <QDialog>

class QLabel;
class QPushButton;
class TfrmMain;

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(TfrmMain* owner);

  void lblSiteLinkClick();
  void lblMailLinkClick();

  QPushButton* btnOk;
  QLabel *lblProgName, *lblVer, *lblSiteLink, *Label1, *Label3, *lblMailLink;

 private:
  TfrmMain* Owner_;
};
