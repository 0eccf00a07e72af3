#pragma once
// The user's settings as one value: read from the store once as the window
// starts, each value on its own, and written back through the store (same
// names, same kinds) as each one changes.
//
// Reading never throws: a missing value gets its default; a value of the
// wrong kind gets its default, its name is noted among the bad settings
// (TakeBadSettings) and it stops none of the others. Nothing is written
// while reading: a bad value stays in the store as it was until its
// setter writes it.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "diverse/IgnoreList.h"
#include "diverse/KeepChain.h"
#include "settings/ProtectedFolders.h"

// The window's size and place, the border between the result and the
// command list, the result view's and preview's state and the page shown,
// each as the store keeps it (text).
struct TWindowState {
  QString Geometry, Splitter, View, Preview, Page;
};

class TSettings {
 public:
  // Reads every value, in this order (which is the order their bad values
  // are named in): ProtectedFolders, Language, LastTreeFolder,
  // ExcludePatterns, LoadLastUseParams, DeleteReadOnlyWhat,
  // DeletePermanently, AskBeforeRun, LastParam (only when
  // LoadLastUseParams is set: nothing else uses it), the window's state,
  // MarkingChain, then IgnoreList, then SearchKind.
  void Load();

  // The language's name (UTF-8 bytes), "English" by default.
  const std::string& Language() const { return Language_; }
  // Load the last parameters at start-up; default true.
  bool LoadLastUseParams() const { return LoadLastUseParams_; }
  // Ask before deleting a read-only file; default true.
  bool DeleteReadOnlyWhat() const { return DeleteReadOnlyWhat_; }
  // Delete for good rather than to the trash; default false.
  bool DeletePermanently() const { return DeletePermanently_; }
  // Show what a run will do and ask first; default true.
  bool AskBeforeRun() const { return AskBeforeRun_; }
  // The parameters in use when the program last ended ("" when not read).
  const std::string& LastParam() const { return LastParam_; }
  // The folder last added from the folder tree, as stored.
  const QString& LastTreeFolder() const { return LastTreeFolder_; }
  // The patterns every search leaves out, as stored.
  const QStringList& ExcludePatterns() const { return ExcludePatterns_; }
  const TWindowState& WindowState() const { return WindowState_; }
  // The marking dialog's chain of keep criteria ("MarkingChain", a list of
  // the texts of diverse/KeepChain.h); by default the newest, then the
  // shortest path. A list with any text that is no criterion is a bad
  // value: the default is used and the name noted.
  const TKeepChain& MarkingChain() const { return MarkingChain_; }
  static TKeepChain DefaultMarkingChain();
  // The pairs of files the user said are not duplicates ("IgnoreList", a
  // list of IgnorePairText texts); empty by default. A list with any text
  // that is no pair is a bad value: the default is used and the name noted.
  const TIgnoreList& IgnoreList() const { return IgnoreList_; }

  // The kind of search the parameters page chose, as stored
  // ("SearchKind"): "identical" (the default, also for "") or "similar:"
  // and the level's name; the page reads the text and takes any other as
  // the default. Kept beside the parameters, not in them: parameter files
  // and "LastParam" stay as they are.
  const QString& SearchKind() const { return SearchKind_; }
  void SetSearchKind(const QString& kind);
  // The protected folders; changed through their own value, which stores.
  const TProtectedFolders& Protected() const { return Protected_; }
  TProtectedFolders& Protected() { return Protected_; }

  // Whether the value of this name was of the wrong kind when read.
  bool WrongKind(const QString& name) const { return WrongKind_.contains(name); }

  // Each changes its value and stores it at once.
  void SetLanguage(const std::string& name);
  void SetLoadLastUseParams(bool on);
  void SetDeleteReadOnlyWhat(bool on);
  void SetDeletePermanently(bool on);
  void SetAskBeforeRun(bool on);
  void SetLastParam(const std::string& text);
  void SetLastTreeFolder(const QString& folder);
  void SetExcludePatterns(const QStringList& patterns);
  void SetWindowState(const TWindowState& state);
  void SetMarkingChain(const TKeepChain& chain);
  void SetIgnoreList(const TIgnoreList& list);

 private:
  std::string Language_ = "English";
  bool LoadLastUseParams_ = true;
  bool DeleteReadOnlyWhat_ = true;
  bool DeletePermanently_ = false;
  bool AskBeforeRun_ = true;
  std::string LastParam_;
  QString LastTreeFolder_;
  QStringList ExcludePatterns_;
  TWindowState WindowState_;
  TKeepChain MarkingChain_ = DefaultMarkingChain();
  QString SearchKind_;
  TProtectedFolders Protected_;
  TIgnoreList IgnoreList_;
  QStringList WrongKind_;
};
