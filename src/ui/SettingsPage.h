#pragma once
// The settings page: the language box with the translator's credit, the
// two option check boxes, and the patterns every search leaves out (a
// field with Add, the list with Remove); each stored as soon as it changes.
// At the foot, the picture cache's size with a button that clears it.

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
class TIgnoreListPanel;
class TSettings;
class TWindowServices;

class TSettingsPage : public QWidget {
  Q_OBJECT
 public:
  // settings: the window's, which the page shows and changes.
  TSettingsPage(TWindowServices& services, TSettings& settings, QWidget* parent = nullptr);
  ~TSettingsPage() override;

  void ApplyLanguage();
  // Ticks the four boxes from the settings (which writes them back, but
  // not for a value of the wrong kind) and lists the stored exclusion
  // patterns (each once, in stored order); never throws.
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
  // The protected folders in use have changed.
  std::function<void()> ProtectedChanged;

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
  // The pairs of files that are not duplicates for the user.
  TIgnoreListPanel* pnlIgnore;
  // Add and Remove change the list in use; a stored list that could not be
  // read is not written over ("mesProtectedNotStored").
  void btnProtectedAddClick();
  void btnProtectedRemoveClick();
  void ShowProtectedFolders();

  // The picture cache (pictures/PictureCache.h): its size, shown whenever
  // the page shows, and Clear, which removes it (never while a search
  // runs: the window disables the button).
  QLabel* lblPictureCache;
  QPushButton* btnPictureCacheClear;
  void ShowPictureCacheSize();
  void btnPictureCacheClearClick();
  // The cache file; by default the one every search uses.
  std::string PictureCacheFile;
  bool SearchRunning = false;

 private:
  void showEvent(QShowEvent* event) override;
  QString TranslatorCredit() const;
  QString ProtectedProblem() const;
  void ChangeProtectedFolders(std::vector<std::string> folders);
  // Reads a stored list that could not be read before; true when it could
  // be now.
  bool RetryProtectedFolders();
  void ShowPatterns(int selected);
  void StorePatterns();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TWindowServices& S_;
  TSettings& Settings_;
  std::unique_ptr<TLanguageComboAdapter> LanguageCombo_;
  std::vector<std::string> Patterns_;
};
