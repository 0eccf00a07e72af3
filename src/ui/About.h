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
  QLabel *lblProgName, *lblVer, *lblSiteLink, *Label1, *Label3, *lblMailLink;

 private:
  TWindowServices& S_;
};
