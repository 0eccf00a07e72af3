// The parameter file reader on any bytes: no crash, refused whole or taken
// whole, values in range, and what it applied comes back unchanged through
// a written file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/Params.h"

namespace {

// Aborting is what makes the fuzzer record the input as a failure; unlike assert, this also works
// when NDEBUG is defined.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TParamUpdate update = ParseParamFile(bytes);
  Check(!update.TooLarge);
  // A bad parameter file is reported through Fault alone, so both of these stay unset even when
  // the file is refused.
  Check(update.Errors.empty());
  // Refused whole, or taken whole.
  if (update.Fault) {
    Check(!update.ChangesSomething());
    return 0;
  }
  // An accepted file has to supply a size and a unit and clear the folder list, so none of the
  // three is left to the earlier settings.
  Check(update.ClearFolders && update.MinSize && update.Unit);
  Check(!update.MinSize || (*update.MinSize >= 0 && *update.MinSize <= kMinSizeMaximum));
  Check(!update.Unit || (*update.Unit >= kUnitNone && *update.Unit <= kUnitMB));
  for (const auto* part : {&update.AddFolders, &update.AddProtected, &update.AddExcluded})
    for (const std::string& folder : *part) Check(folder.find_first_of(";\r\n") == std::string::npos);
  (void)GetParamName(bytes);

  // Starts from filled settings, so the update is applied over existing values rather than
  // defaults.
  TSearchParams params;
  params.Folders.Assign({"/old/"});
  params.MinSize = 33;
  params.Unit = kUnitMB;
  ApplyParamUpdate(update, params);
  // Compares neighbours from index 1, so an empty or one-folder list passes.
  for (int i = 1; i < params.Folders.Count(); ++i) Check(params.Folders.At(i - 1) <= params.Folders.At(i));

  TLeftOut leftOut;
  const std::string written = MakeParamFile(params, &leftOut);
  Check(leftOut.empty());
  const TParamUpdate reread = ParseParamFile(written);
  Check(!reread.Fault);
  // Starts from defaults, so matching values must come from the written text.
  TSearchParams again;
  ApplyParamUpdate(reread, again);
  Check(again.Folders.Items() == params.Folders.Items());
  // Equal Items above mean equal counts, which keeps index i valid in both lists.
  for (int i = 0; i < params.Folders.Count(); ++i) Check(again.Folders.RoleAt(i) == params.Folders.RoleAt(i));
  Check(again.MinSize == params.MinSize);
  Check(again.Unit == params.Unit);
  return 0;
}
