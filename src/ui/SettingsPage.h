#pragma once
// The settings page: the language box with the translator's credit, the
// two option check boxes, and the patterns every search leaves out (a
// field with Add, the list with Remove); each stored as soon as it changes.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "search/ScanFilter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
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
  // Reads the protected folders from the settings and lists them; first
  // thing as the window starts, as it never throws.
  void LoadProtected();
  // Ticks the four boxes from the settings (which writes them back) and
  // lists the stored exclusion patterns (each once, in stored order). A
  // value that cannot be read gets its default and its name is noted
  // (TakeBadSettings); never throws.
  void LoadOptions();
  // Whether the stored protected folders are in force; after a failed read
  // they are read again, and when that fails too an error says why. A run
  // that would change files asks this first.
  bool ProtectedFoldersReady();
  // What a search leaves out, as the page holds it.
  TScanFilter ScanFilter() const;
  // The patterns (bytes), in the list's order.
  const std::vector<std::string>& ExcludePatterns() const { return Patterns_; }
  // Adds the pattern typed in edtExclude, unless it is blank or listed.
  void btnExcludeAddClick();
  // Removes the selected pattern.
  void btnExcludeDelClick();
  // What the language list fills and selects.
  TLanguageComboAdapter& LanguageCombo() { return *LanguageCombo_; }

  // The user picked the language at this index of the box.
  std::function<void(int index)> LanguagePicked;

  // Controls, named as the window's layout names them.
  QLabel *lblLanguage, *lblTranslator;
  QComboBox* cmbLanguage;
  QCheckBox *cbxLoadLastUseParams, *cbxDeleteReadOnlyWhat;
  QLabel* lblExclude;
  QLineEdit* edtExclude;
  QListWidget* lbxExclude;
  QPushButton *btnExcludeAdd, *btnExcludeDel;

  // The safety net: how a run deletes and whether it asks first.
  QCheckBox *cbxDeletePermanently, *cbxAskBeforeRun;
  // The protected folders.
  QLabel* lblProtected;
  QListWidget* lbxProtected;
  QPushButton *btnProtectedAdd, *btnProtectedRemove;
  // Add and Remove change the list in use; a stored list that could not be
  // read is not written over ("mesProtectedNotStored").
  void btnProtectedAddClick();
  void btnProtectedRemoveClick();
  void ShowProtectedFolders();

 private:
  QString TranslatorCredit() const;
  QString ProtectedProblem() const;
  void ChangeProtectedFolders(std::vector<std::string> folders);
  void ShowPatterns(int selected);
  void StorePatterns();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TWindowServices& S_;
  std::unique_ptr<TLanguageComboAdapter> LanguageCombo_;
  std::vector<std::string> Patterns_;
};
