#pragma once
// The settings page: the language box with the translator's credit, and
// the two option check boxes, each stored as soon as it changes.

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TLanguageComboAdapter;
class TWindowServices;

class TSettingsPage : public QWidget {
  Q_OBJECT
 public:
  TSettingsPage(TWindowServices& services, QWidget* parent = nullptr);
  ~TSettingsPage() override;

  void ApplyLanguage();
  // Ticks the two boxes from the settings (which writes them back).
  void LoadOptions();
  // What the language list fills and selects.
  TLanguageComboAdapter& LanguageCombo() { return *LanguageCombo_; }

  // The user picked the language at this index of the box.
  std::function<void(int index)> LanguagePicked;

  // Controls, named as the window's layout names them.
  QLabel *lblLanguage, *lblTranslator;
  QComboBox* cmbLanguage;
  QCheckBox *cbxLoadLastUseParams, *cbxDeleteReadOnlyWhat;

  // The safety net: how a run deletes and whether it asks first.
  QCheckBox *cbxDeletePermanently, *cbxAskBeforeRun;
  // The protected folders.
  QLabel* lblProtected;
  QListWidget* lbxProtected;
  QPushButton *btnProtectedAdd, *btnProtectedRemove;
  void btnProtectedAddClick();
  void btnProtectedRemoveClick();
  void ShowProtectedFolders();

 private:
  QString TranslatorCredit() const;

  TWindowServices& S_;
  std::unique_ptr<TLanguageComboAdapter> LanguageCombo_;
};
