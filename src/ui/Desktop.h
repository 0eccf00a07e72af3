#pragma once
// What the result page asks of the desktop: a file opened with its default
// program, and files shown selected in the file manager. Paths travel as
// file:// addresses built from their bytes, so a name that is not UTF-8
// reaches the program exactly.

#include <QDBusConnection>
#include <QObject>
#include <string>
#include <string_view>
#include <vector>

// "file://" and path with every byte other than an unreserved one
// (A-Z a-z 0-9 - . _ ~) or "/" written as %XX (upper-case hex).
std::string FileUri(std::string_view path);
// The address of the folder holding the file of uri ("file:///a/b" gives
// "file:///a/").
std::string FolderUri(std::string_view uri);

class TDesktop {
 public:
  virtual ~TDesktop() = default;
  // Opens uri with the desktop's default program, started without a shell.
  // 0, or the errno of why no program could be started.
  virtual int OpenUri(const std::string& uri) = 0;
  // Asks the file manager to show the files of uris selected; false when
  // no file manager offers that, and nothing was asked.
  virtual bool ShowItems(const std::vector<std::string>& uris) = 0;
};

// The desktop of the session: xdg-open (else gio open) as the default
// program; the file manager through org.freedesktop.FileManager1 on the
// session bus. A file manager that answers ShowItems with an error gets the
// files' folders opened instead.
class TSystemDesktop : public QObject, public TDesktop {
  Q_OBJECT
 public:
  explicit TSystemDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);
  int OpenUri(const std::string& uri) override;
  bool ShowItems(const std::vector<std::string>& uris) override;

 private:
  QDBusConnection Bus_;
};
