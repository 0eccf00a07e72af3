#include "settings/SettingsStore.h"

#include <QSettings>
#include <QVariant>

namespace {

const char kOrganisation[] = "Harlowick Soft";
const char kApplication[] = "Quillmere 1.2";

QSettings OpenStore() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
}

[[noreturn]] void Fail(const char* format, const QString& name) {
  throw ESettingsError(QString::fromLatin1(format).arg(name).toStdString());
}

// The stored value, or an invalid variant when the value is missing or the
// store cannot be read.
QVariant ReadValue(const QString& name) {
  QSettings store = OpenStore();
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

void WriteValue(const QString& name, const QVariant& value) {
  QSettings store = OpenStore();
  store.setValue(name, value);
  store.sync();
  if (store.status() != QSettings::NoError) Fail("Failed to set data for '%1'", name);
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

QString SettingsFileName() { return OpenStore().fileName(); }
