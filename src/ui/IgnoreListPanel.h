#pragma once
// The ignore list on the settings page: every pair of files the user said
// are not duplicates, with Remove for the selected pairs and Clear for all.

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class TSettings;
class TWindowServices;

class TIgnoreListPanel : public QWidget {
  Q_OBJECT
 public:
  TIgnoreListPanel(TWindowServices& services, TSettings& settings, QWidget* parent);

  void ApplyLanguage();
  // Lists the pairs anew from the settings.
  void ShowPairs();
  void btnIgnoreRemoveClick();
  // Asks first.
  void btnIgnoreClearClick();

  QLabel *lblIgnore, *lblIgnoreCount;
  QListWidget* lbxIgnore;
  QPushButton *btnIgnoreRemove, *btnIgnoreClear;

 private:
  TWindowServices& S_;
  TSettings& Settings_;
};
