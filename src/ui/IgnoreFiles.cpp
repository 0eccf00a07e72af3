/*
 * Adds the sets to a copy of the ignore list, stores it only if it differs, then hides by it in
 * the result.
 */
#include "ui/IgnoreFiles.h"

#include "diverse/widgets/WindowServices.h"
#include "results/HideIgnored.h"
#include "settings/Settings.h"
#include "ui/ResultPage.h"

bool IgnoreFiles(TWindowServices& s, TSettings& settings, TResultPage& page,
                 const std::vector<std::vector<std::string>>& sets) {
  TIgnoreList list = settings.IgnoreList();
  bool any = false;
  for (const std::vector<std::string>& set : sets) {
    if (set.size() < 2) continue;
    any = true;
    list.AddAll(set);
  }
  if (!any) {
    s.ShowInformation(s.GetText("mesIgnoreNeedsTwo"));
    return false;
  }
  const bool changed = !(list == settings.IgnoreList());
  if (changed) settings.SetIgnoreList(list);
  // Runs for an unchanged list too; the totals are shown anew only when something was hidden.
  if (HideIgnored(page.Result(), list) > 0) page.ShowTotalSize();
  return changed;
}
