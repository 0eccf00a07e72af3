/*
 * Holds the program's settings in memory and keeps them in step with the settings store. Load
 * fills the members from the store, falling back on defaults and collecting in WrongKind_ the
 * names of values it could not use. Each setter changes its member first and then writes the value
 * under the name that Load reads, so the two names must agree or a saved value would not come
 * back. The two list settings are stored as one text per item, made and parsed by a matching pair
 * of functions.
 */
#include "settings/Settings.h"

#include "settings/SettingsStore.h"

namespace {

// Reads one value; a value of the wrong kind is remembered by name.
template <class T, class Read>
T ReadOne(const char* name, const T& defaultValue, Read read, QStringList& wrongKind) {
  // The reader reports through state how the read went, because the returned value alone cannot
  // tell a default from a stored value equal to it.
  TSettingState state;
  T value = read(name, defaultValue, &state);
  if (state == TSettingState::WrongKind) wrongKind << name;
  return value;
}

// A list setting read item by item: parse(text, value) takes one stored
// text. Any text it refuses gives the default for the whole list, with the
// name noted; so does a value of the wrong kind.
template <class T, class Parse>
T ReadParsedList(const char* name, const T& defaultValue, QStringList& wrongKind, Parse parse) {
  TSettingState state;
  const QStringList texts = ReadListSetting(name, {}, &state);
  if (state == TSettingState::WrongKind) wrongKind << name;
  // Only a value that is really stored is parsed. A stored list without items passes this test and
  // gives an empty T, not the default, so a list the user emptied stays empty.
  if (state != TSettingState::Stored) return defaultValue;
  T value{};
  for (const QString& text : texts) {
    // Items parsed before a bad one are dropped with it: if the third of three texts is refused,
    // the caller gets the default and not the first two.
    if (!parse(text.toStdString(), value)) {
      wrongKind << name;
      NoteBadSetting(name);
      return defaultValue;
    }
  }
  return value;
}

// Shared by the reader and the setter, so both use the same name.
constexpr const char* kMarkingChain = "MarkingChain";

TKeepChain ReadMarkingChain(QStringList& wrongKind) {
  return ReadParsedList(kMarkingChain, TSettings::DefaultMarkingChain(), wrongKind,
                        [](const std::string& text, TKeepChain& chain) {
                          TKeepCriterion criterion;
                          // The criteria are appended in stored order, which keeps the chain in
                          // the order SetMarkingChain wrote it.
                          if (!ParseKeepCriterion(text, criterion)) return false;
                          chain.push_back(std::move(criterion));
                          return true;
                        });
}

constexpr const char* kIgnoreList = "IgnoreList";

TIgnoreList ReadIgnoreList(QStringList& wrongKind) {
  return ReadParsedList(kIgnoreList, TIgnoreList{}, wrongKind, [](const std::string& text, TIgnoreList& list) {
    std::string a, b;
    if (!ParseIgnorePair(text, a, b)) return false;
    list.Add(a, b);
    return true;
  });
}

}  // namespace

// The whole list is written anew each time, so a pair missing from list also disappears from the
// store.
void TSettings::SetIgnoreList(const TIgnoreList& list) {
  IgnoreList_ = list;
  QStringList texts;
  for (const auto& [a, b] : list.Pairs()) texts << QString::fromStdString(IgnorePairText(a, b));
  RegWriteStringList(kIgnoreList, texts);
}

// Starts from a fresh object, so a second call carries over neither values nor collected names
// from the first.
void TSettings::Load() {
  *this = TSettings();
  // The protected folders first: nothing read after them keeps them out of
  // force.
  Protected_.Read();
  QStringList& bad = WrongKind_;
  // The type to read is deduced from the default, which is why it is spelled as a QString and not
  // as a bare literal.
  Language_ = ReadOne("Language", QString("English"), ReadStringSetting, bad).toStdString();
  LastTreeFolder_ = ReadOne("LastTreeFolder", QString(), ReadStringSetting, bad);
  ExcludePatterns_ = ReadOne("ExcludePatterns", QStringList(), ReadListSetting, bad);
  LoadLastUseParams_ = ReadOne("LoadLastUseParams", true, ReadFlagSetting, bad);
  DeleteReadOnlyWhat_ = ReadOne("DeleteReadOnlyWhat", true, ReadFlagSetting, bad);
  DeletePermanently_ = ReadOne("DeletePermanently", false, ReadFlagSetting, bad);
  AskBeforeRun_ = ReadOne("AskBeforeRun", true, ReadFlagSetting, bad);
  // Depends on the flag read above, so it must stay after it. With the flag off the stored value
  // is neither read nor changed, and one of the wrong kind is not reported.
  if (LoadLastUseParams_) LastParam_ = ReadOne("LastParam", QString(), ReadStringSetting, bad).toStdString();
  WindowState_.Geometry = ReadOne("WindowGeometry", QString(), ReadStringSetting, bad);
  WindowState_.Splitter = ReadOne("ResultSplitter", QString(), ReadStringSetting, bad);
  WindowState_.View = ReadOne("ResultView", QString(), ReadStringSetting, bad);
  WindowState_.Preview = ReadOne("ResultPreview", QString(), ReadStringSetting, bad);
  WindowState_.Page = ReadOne("CurrentPage", QString(), ReadStringSetting, bad);
  MarkingChain_ = ReadMarkingChain(bad);
  IgnoreList_ = ReadIgnoreList(bad);
  SearchKind_ = ReadOne("SearchKind", QString(), ReadStringSetting, bad);
}

void TSettings::SetSearchKind(const QString& kind) {
  SearchKind_ = kind;
  RegWriteString("SearchKind", kind);
}

// Stands in when no chain is stored, or when the stored one has the wrong kind or an item that
// does not parse.
TKeepChain TSettings::DefaultMarkingChain() {
  return {{TKeepCriterionKind::Newest, {}}, {TKeepCriterionKind::ShortestPath, {}}};
}

void TSettings::SetMarkingChain(const TKeepChain& chain) {
  MarkingChain_ = chain;
  QStringList texts;
  for (const TKeepCriterion& criterion : chain) texts << QString::fromStdString(KeepCriterionText(criterion));
  RegWriteStringList(kMarkingChain, texts);
}

void TSettings::SetLanguage(const std::string& name) {
  Language_ = name;
  RegWriteString("Language", QString::fromStdString(name));
}

void TSettings::SetLoadLastUseParams(bool on) {
  LoadLastUseParams_ = on;
  RegWriteBool("LoadLastUseParams", on);
}

void TSettings::SetDeleteReadOnlyWhat(bool on) {
  DeleteReadOnlyWhat_ = on;
  RegWriteBool("DeleteReadOnlyWhat", on);
}

void TSettings::SetDeletePermanently(bool on) {
  DeletePermanently_ = on;
  RegWriteBool("DeletePermanently", on);
}

void TSettings::SetAskBeforeRun(bool on) {
  AskBeforeRun_ = on;
  RegWriteBool("AskBeforeRun", on);
}

// Writes whether or not LoadLastUseParams_ is on; the flag matters only in Load. The text has to
// be valid UTF-8, as MakeLastParam produces it, since the conversion to QString would not preserve
// other bytes.
void TSettings::SetLastParam(const std::string& text) {
  LastParam_ = text;
  RegWriteString("LastParam", QString::fromStdString(text));
}

void TSettings::SetLastTreeFolder(const QString& folder) {
  LastTreeFolder_ = folder;
  RegWriteString("LastTreeFolder", folder);
}

void TSettings::SetExcludePatterns(const QStringList& patterns) {
  ExcludePatterns_ = patterns;
  RegWriteStringList("ExcludePatterns", patterns);
}

// The parts are stored under separate names, so in Load one unusable part falls back to its
// default without costing the others.
void TSettings::SetWindowState(const TWindowState& state) {
  WindowState_ = state;
  RegWriteString("WindowGeometry", state.Geometry);
  RegWriteString("ResultSplitter", state.Splitter);
  RegWriteString("ResultView", state.View);
  RegWriteString("ResultPreview", state.Preview);
  RegWriteString("CurrentPage", state.Page);
}
