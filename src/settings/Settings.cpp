#include "settings/Settings.h"

#include "settings/SettingsStore.h"

namespace {

// Reads one value; a value of the wrong kind is remembered by name.
template <class T, class Read>
T ReadOne(const char* name, const T& defaultValue, Read read, QStringList& wrongKind) {
  TSettingState state;
  T value = read(name, defaultValue, &state);
  if (state == TSettingState::WrongKind) wrongKind << name;
  return value;
}

constexpr const char* kMarkingChain = "MarkingChain";

// Every text a criterion, or the default with the name noted.
TKeepChain ReadMarkingChain(QStringList& wrongKind) {
  TSettingState state;
  const QStringList texts = ReadListSetting(kMarkingChain, {}, &state);
  if (state == TSettingState::WrongKind) wrongKind << kMarkingChain;
  if (state != TSettingState::Stored) return TSettings::DefaultMarkingChain();
  TKeepChain chain;
  for (const QString& text : texts) {
    TKeepCriterion criterion;
    if (!ParseKeepCriterion(text.toStdString(), criterion)) {
      wrongKind << kMarkingChain;
      NoteBadSetting(kMarkingChain);
      return TSettings::DefaultMarkingChain();
    }
    chain.push_back(std::move(criterion));
  }
  return chain;
}

constexpr const char* kIgnoreList = "IgnoreList";

// Every text a pair, or the default (empty) with the name noted.
TIgnoreList ReadIgnoreList(QStringList& wrongKind) {
  TSettingState state;
  const QStringList texts = ReadListSetting(kIgnoreList, {}, &state);
  if (state == TSettingState::WrongKind) wrongKind << kIgnoreList;
  TIgnoreList list;
  if (state != TSettingState::Stored) return list;
  std::string a, b;
  for (const QString& text : texts) {
    if (!ParseIgnorePair(text.toStdString(), a, b)) {
      wrongKind << kIgnoreList;
      NoteBadSetting(kIgnoreList);
      return {};
    }
    list.Add(a, b);
  }
  return list;
}

}  // namespace

void TSettings::SetIgnoreList(const TIgnoreList& list) {
  IgnoreList_ = list;
  QStringList texts;
  for (const auto& [a, b] : list.Pairs()) texts << QString::fromStdString(IgnorePairText(a, b));
  RegWriteStringList(kIgnoreList, texts);
}

void TSettings::Load() {
  *this = TSettings();
  // The protected folders first: nothing read after them keeps them out of
  // force.
  Protected_.Read();
  QStringList& bad = WrongKind_;
  Language_ = ReadOne("Language", QString("English"), ReadStringSetting, bad).toStdString();
  LastTreeFolder_ = ReadOne("LastTreeFolder", QString(), ReadStringSetting, bad);
  ExcludePatterns_ = ReadOne("ExcludePatterns", QStringList(), ReadListSetting, bad);
  LoadLastUseParams_ = ReadOne("LoadLastUseParams", true, ReadFlagSetting, bad);
  DeleteReadOnlyWhat_ = ReadOne("DeleteReadOnlyWhat", true, ReadFlagSetting, bad);
  DeletePermanently_ = ReadOne("DeletePermanently", false, ReadFlagSetting, bad);
  AskBeforeRun_ = ReadOne("AskBeforeRun", true, ReadFlagSetting, bad);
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

void TSettings::SetWindowState(const TWindowState& state) {
  WindowState_ = state;
  RegWriteString("WindowGeometry", state.Geometry);
  RegWriteString("ResultSplitter", state.Splitter);
  RegWriteString("ResultView", state.View);
  RegWriteString("ResultPreview", state.Preview);
  RegWriteString("CurrentPage", state.Page);
}
