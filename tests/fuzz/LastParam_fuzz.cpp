// The "LastParam" reader on any bytes: no crash, values in range, and what
// it applied comes back unchanged through a written value.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Params.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void RoundTrip(std::string_view text) {
  const TParamUpdate update = ParseLastParam(text);
  Check(update.TooLarge == (text.size() > kParamTextLimit));
  Check(!update.TooLarge || !update.ChangesSomething());
  Check(!update.ClearFolders);
  Check(update.Errors.size() <= 1);
  Check(!update.MinSize || (*update.MinSize >= 0 && *update.MinSize <= kMinSizeMaximum));
  Check(!update.Unit || (*update.Unit >= kUnitNone && *update.Unit <= kUnitMB));
  for (const std::string& folder : update.AddFolders) Check(folder.find_first_of(";>") == std::string::npos);

  // As at start-up: an empty list, size 0, unit KB.
  TSearchParams params;
  ApplyParamUpdate(update, params);
  Check(params.Folders.Count() == int(update.AddFolders.size() + update.AddProtected.size() + update.AddExcluded.size()));
  for (const auto* roles : {&update.AddProtected, &update.AddExcluded})
    for (const std::string& folder : *roles) Check(!folder.empty() && folder[0] == '/');

  TLeftOut leftOut;
  const std::string written = MakeLastParam(params, &leftOut);
  const TParamUpdate reread = ParseLastParam(written);
  Check(reread.Errors.empty());
  TSearchParams again;
  ApplyParamUpdate(reread, again);
  // Folders the setting cannot keep (bytes that are not UTF-8) are named.
  std::vector<std::string> kept;
  for (const std::string& folder : params.Folders.Items())
    if (std::find(leftOut.begin(), leftOut.end(), folder) == leftOut.end()) kept.push_back(folder);
  Check(again.Folders.Items() == kept);
  Check(again.MinSize == params.MinSize);
  if (params.MinSize > 0) Check(again.Unit == params.Unit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RoundTrip(bytes);
  // The window reads the value as text and hands its UTF-8 to the reader.
  const std::string asText = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString();
  RoundTrip(asText);
  return 0;
}
