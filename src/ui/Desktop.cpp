/*
 * Turns file paths into percent-encoded addresses and hands them to other programs of the session.
 * Opening starts a child process and returns at once, so success means that a program started, not
 * that it could show the file. Showing files is a D-Bus call whose answer arrives later through
 * the event loop; an error answer falls back to opening the folders by the same route as a single
 * file.
 */
#include "ui/Desktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <cerrno>
#include <set>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {
const char* const kFileManager = "org.freedesktop.FileManager1";
const char* const kFileManagerPath = "/org/freedesktop/FileManager1";

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Starts program with args (argv[0] included) from PATH, in a session of
// its own, and reaps it when it ends. 0 or the errno of the failure.
int Spawn(const std::vector<std::string>& args) {
  // The pointers lead into the strings of args, which must therefore stay unchanged until
  // posix_spawnp returns; the null pointer ends the list.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts with no signals blocked; otherwise it would inherit the mask of the calling
  // thread.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
  flags |= POSIX_SPAWN_SETSID;
#endif
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return error;
  // Waiting on a detached thread keeps the caller from blocking and the ended child from staying a
  // zombie. A wait broken by a signal is taken up again.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}
}  // namespace

std::string FileUri(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  uri.reserve(uri.size() + path.size());
  for (const char ch : path) {
    // Plain char may be signed, and a negative value would index outside kHex. Byte 0xE9 gives 14
    // and 9, so "%E9".
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c) || c == '/') {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string FolderUri(std::string_view uri) {
  const size_t slash = uri.rfind('/');
  return std::string(slash == std::string_view::npos ? uri : uri.substr(0, slash + 1));
}

TSystemDesktop::TSystemDesktop(QDBusConnection bus, QObject* parent)
    : QObject(parent), Bus_(std::move(bus)) {}

// An address always begins with "file://", so no program takes it for an
// option.
int TSystemDesktop::OpenUri(const std::string& uri) {
  const int error = Spawn({"xdg-open", uri});
  // Only a missing xdg-open leads on to gio; another failure is returned as it is.
  if (error != ENOENT) return error;
  return Spawn({"gio", "open", uri});
}

bool TSystemDesktop::ShowItems(const std::vector<std::string>& uris) {
  if (uris.empty() || !Bus_.isConnected()) return false;
  QDBusConnectionInterface* daemon = Bus_.interface();
  if (!daemon) return false;
  // A file manager that is not running still counts if the bus can start it on demand.
  if (!daemon->isServiceRegistered(kFileManager).value() &&
      !daemon->activatableServiceNames().value().contains(kFileManager))
    return false;
  QStringList list;
  for (const std::string& uri : uris) list << QString::fromLatin1(uri.data(), qsizetype(uri.size()));
  QDBusMessage call =
      QDBusMessage::createMethodCall(kFileManager, kFileManagerPath, kFileManager, "ShowItems");
  call << list << QString();
  auto* watcher = new QDBusPendingCallWatcher(Bus_.asyncCall(call), this);
  // The lambda holds its own copy of uris, as the caller's list may be gone when the answer comes.
  // With this as context, no answer is handled after the object is destroyed.
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, uris](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    if (!w->isError()) return;
    // The set opens a shared folder once: /a/x and /a/y both give /a/.
    std::set<std::string> folders;
    for (const std::string& uri : uris) folders.insert(FolderUri(uri));
    for (const std::string& folder : folders) OpenUri(folder);
  });
  return true;
}
