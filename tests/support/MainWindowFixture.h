#pragma once
// The real main window with scripted dialogs, its settings in the test's
// temporary location and the shipped language files.

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

#include "support/ScriptedDialogs.h"
#include "diverse/Diverse.h"
#include "settings/SettingsStore.h"
#include "ui/MainWindow.h"
#include "ui/PlatformWidgets.h"
#include "support/TestFiles.h"

inline std::string BuildLanguageFolder() {
  return qEnvironmentVariable("QUILLMERE_BUILD_DIR", ".").toStdString() + "/Language/";
}


class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings("Harlowick Soft", "Quillmere 1.2").clear();
    // Runs go without the last look before them unless a test asks for it.
    QSettings("Harlowick Soft", "Quillmere 1.2").setValue("AskBeforeRun", 0);
    ForgetSettingsProblem();  // each test is a session of its own
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.path().toStdString() + "/";
  }
  void TearDown() override {
    Window.reset();
    // Names that are not UTF-8 are beyond QTemporaryDir: remove by bytes.
    std::error_code ignored;
    std::filesystem::remove_all(Dir.path().toStdString(), ignored);
  }

  // Opens the window; settings and language folder as prepared by the test.
  TfrmMain& Open(const std::string& languageFolder = BuildLanguageFolder()) {
    Window = std::make_unique<TfrmMain>(&Dialogs, languageFolder);
    Window->FindPump().SetEventInterval(0);
    Window->RunPump().SetEventInterval(0);
    Window->show();
    return *Window;
  }
  // Closes and destroys the window, as at the end of the program.
  void CloseWindow() {
    Window->close();
    Window.reset();
  }
  // Lets the window take in changed texts, fonts or sizes: the layouts
  // are redone and the window resized (which on some platforms comes back
  // as an event of its own).
  static void Settle() {
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // Runs action at the first moment the window handles events again (in
  // the middle of a long operation, from inside its pump).
  static void Soon(std::function<void()> action) { QTimer::singleShot(0, action); }

  void AddFolder(const std::string& folder) {
    int row = -1;
    Window->lbxPathFind->Paths().AddPath(folder, &row);
    Window->lbxPathFind->Refresh(row);
  }
  std::string MakeFile(const std::string& relative, const std::string& bytes) {
    const std::string path = Root + relative;
    for (size_t slash = path.find('/', Root.size()); slash != std::string::npos;
         slash = path.find('/', slash + 1))
      QDir().mkpath(QString::fromStdString(path.substr(0, slash)));
    WriteFile(path, bytes);
    return path;
  }
  QString Text(const char* key) const { return Window->GetText(key); }
  // A counting text in the form count takes.
  QString CountText(const char* key, std::uint64_t count) const { return Window->GetCountText(key, count); }

  QTemporaryDir Dir;
  std::string Root;
  TScriptedDialogs Dialogs;
  std::unique_ptr<TfrmMain> Window;
};
