// The session's desktop as the result page uses it: file addresses built
// from a path's bytes, the default program started without a shell (fake
// programs on PATH record what they are given), and the file manager asked
// over D-Bus (a private bus with a fake file manager), its folder opened
// when the file manager refuses.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TestFiles.h"
#include "ui/Desktop.h"

namespace {

TEST(FileUri, KeepsUnreservedBytesAndSlashesAndEncodesEveryOther) {
  struct TCase {
    std::string Path, Uri;
  };
  const TCase cases[] = {
      {"/home/ann/a-b_c.d~e", "file:///home/ann/a-b_c.d~e"},
      {"/a b/100%#?", "file:///a%20b/100%25%23%3F"},
      {"/caf\xc3\xa9", "file:///caf%C3%A9"},
      {"/caf\xe9\xff\x01", "file:///caf%E9%FF%01"},
      {"/--help", "file:///--help"},
      {"/a:b;c=d&e+f,g'h(i)", "file:///a%3Ab%3Bc%3Dd%26e%2Bf%2Cg%27h%28i%29"},
      {"/line\nbreak\\", "file:///line%0Abreak%5C"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FileUri(c.Path), c.Uri) << c.Path;
  EXPECT_EQ(FolderUri("file:///a%2Fb/c%20d"), "file:///a%2Fb/");
  EXPECT_EQ(FolderUri("file:///x"), "file:///");
}

// A folder of fake programs put first on PATH, each writing its name and
// arguments to a log, one launch a line.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Bin = Dir.path().toStdString() + "/bin/";
    ::mkdir(Bin.c_str(), 0755);
    Log = Dir.path().toStdString() + "/log";
    OldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(Bin));
  }
  void TearDown() override { qputenv("PATH", OldPath); }

  void FakeProgram(const std::string& name) {
    const std::string path = Bin + name;
    WriteFile(path, "#!/bin/sh\necho \"" + name + " $*\" >> '" + Log + "'\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
  std::string Logged() const { return ReadAll(Log); }

  QTemporaryDir Dir;
  std::string Bin, Log;
  QByteArray OldPath;
};

TEST_F(DesktopTest, OpenStartsXdgOpenElseGioOpenWithTheAddressAlone) {
  TSystemDesktop desktop(QDBusConnection("no bus"));
  const std::string uri = "file:///tmp/caf%E9%20x";
  EXPECT_EQ(desktop.OpenUri(uri), ENOENT);  // neither program there

  FakeProgram("gio");
  EXPECT_EQ(desktop.OpenUri(uri), 0);
  QTRY_COMPARE(Logged(), "gio open " + uri + "\n");
  FakeProgram("xdg-open");
  EXPECT_EQ(desktop.OpenUri(uri), 0);
  QTRY_COMPARE(Logged(), "gio open " + uri + "\nxdg-open " + uri + "\n");
}

TEST_F(DesktopTest, WithoutABusNoFileManagerIsAsked) {
  TSystemDesktop desktop(QDBusConnection("no bus"));
  EXPECT_FALSE(desktop.ShowItems({"file:///tmp/x"}));
}

// A file manager on the bus: it records what it is asked to show, or
// refuses when told to.
class TFakeFileManager : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  QStringList Shown;
  bool Refuse = false;

 public slots:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    Shown << uris;
    if (Refuse) sendErrorReply(QDBusError::Failed, "cannot show");
  }
};

// A bus of the test's own, with nothing on it.
class PrivateBusTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon", {"/usr/bin", "/bin"});
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is missing (Debian package dbus-daemon)";
    const QString config = Dir.filePath("bus.conf");
    WriteFile(config.toStdString(),
              "<busconfig><type>session</type><listen>unix:dir=" + Dir.path().toStdString() +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>");
    Daemon.start(daemon, {"--config-file=" + config, "--nofork", "--print-address=1"});
    ASSERT_TRUE(Daemon.waitForStarted());
    while (!Daemon.canReadLine())
      ASSERT_TRUE(Daemon.waitForReadyRead(10000)) << Daemon.readAllStandardError().toStdString();
    Address = QString::fromUtf8(Daemon.readLine()).trimmed();
  }
  void TearDown() override {
    QDBusConnection::disconnectFromBus("file manager");
    QDBusConnection::disconnectFromBus("window");
    if (Daemon.state() != QProcess::NotRunning) {
      Daemon.kill();
      Daemon.waitForFinished();
    }
    DesktopTest::TearDown();
  }
  QDBusConnection Bus(const QString& name) { return QDBusConnection::connectToBus(Address, name); }

  QProcess Daemon;
  QString Address;
};

TEST_F(PrivateBusTest, TheFileManagerShowsTheFilesOrTheirFoldersOpen) {
  FakeProgram("xdg-open");
  QDBusConnection window = Bus("window");
  ASSERT_TRUE(window.isConnected()) << window.lastError().message().toStdString();
  TSystemDesktop desktop(window);
  const std::vector<std::string> files = {"file:///a/x%E9", "file:///a/y", "file:///b/z"};
  EXPECT_FALSE(desktop.ShowItems(files));  // no file manager on the bus

  TFakeFileManager manager;
  QDBusConnection other = Bus("file manager");
  ASSERT_TRUE(other.registerObject("/org/freedesktop/FileManager1", &manager,
                                   QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(other.registerService("org.freedesktop.FileManager1"));
  EXPECT_TRUE(desktop.ShowItems(files));
  QTRY_COMPARE(manager.Shown, (QStringList{"file:///a/x%E9", "file:///a/y", "file:///b/z"}));
  EXPECT_EQ(Logged(), "");

  // A file manager that fails: each folder opens once.
  manager.Refuse = true;
  EXPECT_TRUE(desktop.ShowItems(files));
  QTRY_COMPARE(Logged(), "xdg-open file:///a/\nxdg-open file:///b/\n");
}

}  // namespace

#include "Desktop_test.moc"
