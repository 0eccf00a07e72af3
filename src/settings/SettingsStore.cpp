#include "settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kOrganisation[] = "Harlowick Soft";
const char kApplication[] = "Quillmere 1.2";

QSettings OpenStore() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
}

// The store's file, learned from a store of another name beside it: opening
// the store itself reads its file at once, which a named pipe in its place
// would block.
const QString& StoreFileName() {
  static const QString name = [] {
    const QSettings beside(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                           QString::fromLatin1(kApplication) + " (file name)");
    return QFileInfo(beside.fileName()).path() + '/' + kApplication + ".conf";
  }();
  return name;
}

[[noreturn]] void Fail(const char* format, const QString& name) {
  throw ESettingsError(QString::fromLatin1(format).arg(name).toStdString());
}

struct TProblemState {
  std::mutex Lock;
  TSettingsProblemHandler Handler;
  bool Found = false;
  bool Reported = false;
};

TProblemState& Problem() {
  static TProblemState state;
  return state;
}

// The store cannot be used: tell the handler, the first time only.
void NoteProblem() {
  TSettingsProblemHandler call;
  {
    TProblemState& p = Problem();
    std::lock_guard lock(p.Lock);
    p.Found = true;
    if (p.Reported || !p.Handler) return;
    p.Reported = true;
    call = p.Handler;
  }
  call(SettingsFileName());
}

// Whether the store's file can be opened for reading and writing, as the
// store needs it. A missing file is fine: the first write creates it. The
// open does not block (a named pipe in its place) and changes nothing.
bool StoreFileUsable(const QString& fileName) {
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

// The stored value, or an invalid variant when the value is missing or the
// store cannot be used.
QVariant ReadValue(const QString& name) {
  if (!StoreFileUsable(StoreFileName())) {
    NoteProblem();
    return {};
  }
  QSettings store = OpenStore();
  if (store.status() == QSettings::AccessError) {
    NoteProblem();
    return {};
  }
  if (store.status() != QSettings::NoError || !store.contains(name)) return {};
  return store.value(name);
}

// Flags are stored as whole numbers; any non-zero number is true.
bool ParseFlag(const QString& text, bool* ok) {
  const QString t = text.trimmed();
  int i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  if (i == t.size()) {
    *ok = false;
    return false;
  }
  bool nonZero = false;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') {
      *ok = false;
      return false;
    }
    if (c != u'0') nonZero = true;
  }
  *ok = true;
  return nonZero;
}

// A write the store cannot save is dropped (the store keeps no unsaved
// change in memory) and noted.
void WriteValue(const QString& name, const QVariant& value) {
  if (!StoreFileUsable(StoreFileName())) {
    NoteProblem();
    return;
  }
  QSettings store = OpenStore();
  store.setValue(name, value);
  store.sync();
  if (store.status() != QSettings::NoError) NoteProblem();
}

}  // namespace

QString RegReadString(const QString& name, const QString& defaultValue) {
  const QVariant v = ReadValue(name);
  if (!v.isValid()) return defaultValue;
  if (v.typeId() != QMetaType::QString) Fail("Invalid data type for '%1'", name);
  return v.toString();
}

void RegWriteString(const QString& name, const QString& value) { WriteValue(name, value); }

bool RegReadBool(const QString& name, bool defaultValue) {
  const QVariant v = ReadValue(name);
  if (!v.isValid()) return defaultValue;
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return v.toLongLong() != 0;
    case QMetaType::QString: {
      bool ok = false;
      const bool flag = ParseFlag(v.toString(), &ok);
      if (ok) return flag;
      break;
    }
    default:
      break;
  }
  Fail("Invalid data type for '%1'", name);
}

void RegWriteBool(const QString& name, bool value) { WriteValue(name, value ? 1 : 0); }

QStringList RegReadStringList(const QString& name, const QStringList& defaultValue) {
  const QVariant v = ReadValue(name);
  if (!v.isValid()) return defaultValue;
  QStringList texts;
  if (v.typeId() == QMetaType::QString) texts << v.toString();
  else if (v.typeId() == QMetaType::QStringList) texts = v.toStringList();
  else Fail("Invalid data type for '%1'", name);
  texts.removeAll(QString());
  return texts;
}

// An empty list is written as an empty text: the store's own form for it
// ("@Invalid()") reads back as a missing value.
void RegWriteStringList(const QString& name, const QStringList& value) {
  QStringList texts = value;
  texts.removeAll(QString());
  if (texts.isEmpty()) WriteValue(name, QString());
  else WriteValue(name, texts);
}

QString SettingsFileName() { return StoreFileName(); }

void SetSettingsProblemHandler(TSettingsProblemHandler handler) {
  TSettingsProblemHandler call;
  {
    TProblemState& p = Problem();
    std::lock_guard lock(p.Lock);
    p.Handler = std::move(handler);
    if (!p.Found || p.Reported || !p.Handler) return;
    p.Reported = true;
    call = p.Handler;
  }
  call(SettingsFileName());
}

bool SettingsProblemFound() {
  TProblemState& p = Problem();
  std::lock_guard lock(p.Lock);
  return p.Found;
}

void ForgetSettingsProblem() {
  TProblemState& p = Problem();
  std::lock_guard lock(p.Lock);
  p.Found = p.Reported = false;
}
