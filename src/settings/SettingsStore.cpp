#include "settings/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <utility>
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

struct TProblemState {
  std::mutex Lock;
  TSettingsProblemHandler Handler;
  bool Found = false;
  bool Reported = false;
  QStringList BadSettings;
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
// store cannot be used (*state says which).
QVariant ReadValue(const QString& name, TSettingState* state) {
  *state = TSettingState::StoreUnusable;
  if (!StoreFileUsable(StoreFileName())) {
    NoteProblem();
    return {};
  }
  QSettings store = OpenStore();
  if (store.status() == QSettings::AccessError) {
    NoteProblem();
    return {};
  }
  *state = TSettingState::Missing;
  if (store.status() != QSettings::NoError || !store.contains(name)) return {};
  *state = TSettingState::Stored;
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

std::optional<QString> AsString(const QVariant& v) {
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

std::optional<bool> AsFlag(const QVariant& v) {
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
  return std::nullopt;
}

std::optional<QStringList> AsList(const QVariant& v) {
  QStringList texts;
  if (v.typeId() == QMetaType::QString) texts << v.toString();
  else if (v.typeId() == QMetaType::QStringList) texts = v.toStringList();
  else return std::nullopt;
  texts.removeAll(QString());
  return texts;
}

// The value as convert makes it, or: the default when missing or the
// store cannot be used; for a value of the wrong kind, the default with
// the name noted.
template <class T, class Convert>
T Read(const QString& name, const T& defaultValue, Convert convert, TSettingState* state) {
  TSettingState own;
  if (!state) state = &own;
  const QVariant v = ReadValue(name, state);
  if (*state != TSettingState::Stored) return defaultValue;
  if (std::optional<T> value = convert(v)) return *std::move(value);
  *state = TSettingState::WrongKind;
  NoteBadSetting(name);
  return defaultValue;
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

void RegWriteString(const QString& name, const QString& value) { WriteValue(name, value); }

void RegWriteBool(const QString& name, bool value) { WriteValue(name, value ? 1 : 0); }

// An empty list is written as an empty text: the store's own form for it
// ("@Invalid()") reads back as a missing value.
void RegWriteStringList(const QString& name, const QStringList& value) {
  QStringList texts = value;
  texts.removeAll(QString());
  if (texts.isEmpty()) WriteValue(name, QString());
  else WriteValue(name, texts);
}

QString ReadStringSetting(const QString& name, const QString& defaultValue, TSettingState* state) {
  return Read(name, defaultValue, AsString, state);
}

bool ReadFlagSetting(const QString& name, bool defaultValue, TSettingState* state) {
  return Read(name, defaultValue, AsFlag, state);
}

QStringList ReadListSetting(const QString& name, const QStringList& defaultValue, TSettingState* state) {
  return Read(name, defaultValue, AsList, state);
}

void NoteBadSetting(const QString& name) {
  TProblemState& p = Problem();
  std::lock_guard lock(p.Lock);
  if (!p.BadSettings.contains(name)) p.BadSettings << name;
}

QStringList TakeBadSettings() {
  TProblemState& p = Problem();
  std::lock_guard lock(p.Lock);
  return std::exchange(p.BadSettings, {});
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
  p.BadSettings.clear();
}
