// Entry point of every test executable: a QApplication (offscreen for
// widget tests) and settings, trash and run journal kept in temporary
// folders (the picture cache too), never the user's.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir configHome;
  qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
  // The trash and the run journal go there too, never to the user's own.
  // So does the picture cache.
  QTemporaryDir dataHome, stateHome, cacheHome;
  qputenv("XDG_CACHE_HOME", cacheHome.path().toUtf8());
  qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
  qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
  QApplication app(argc, argv);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome.path());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
