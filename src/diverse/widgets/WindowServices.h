#pragma once
// What the pages and dialogs of the main window need of it: texts in the
// current language, message boxes, the folder picker that remembers the
// folder chosen last, and the report of an unexpected failure. Pages and
// dialogs are handed this instead of the window itself.

#include <QString>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "diverse/Progress.h"

class TDialogs;
class TLangList;

class TWindowServices {
 public:
  explicit TWindowServices(TDialogs& dialogs) : Dialogs_(&dialogs) {}

  // The language set the texts come from; without one every text is the
  // "+????????+" sentinel.
  void SetLanguages(const TLangList* languages) { Languages_ = languages; }
  const TLangList* Languages() const { return Languages_; }
  QString GetText(std::string_view key) const;
  // The text of key for count things, in the plural form count takes.
  QString GetCountText(std::string_view key, std::uint64_t count) const;
  // Whether text is one of the two sentinels of a missing text.
  static bool IsMissing(const QString& text);

  // The text of key, or fallback when the language lacks it (for texts
  // added after a language was written, such as the size units).
  QString TextOr(std::string_view key, const QString& fallback) const;

  // Each kind of box has a caption of its own: "Information", "Warning",
  // "Error", "Question".
  void ShowInformation(const QString& text);
  void ShowWarning(const QString& text);
  void ShowError(const QString& text);
  // The yes/no question; true only for Yes.
  bool AskYesNo(const QString& text);
  // A failure that left an event handler: an error box with its message.
  void ReportFailure(const std::exception& e);

  // The folder picker, seeded with LastFolder while that still names a
  // folder. Returns the chosen folder's bytes and keeps it as LastFolder;
  // "" when cancelled (LastFolder unchanged).
  std::string SelectFolder();

  // Asks before a save replaces an existing file; false when the user
  // says No.
  bool ConfirmReplace(const std::string& fileName);

  TDialogs& Dialogs() { return *Dialogs_; }

  std::string LastFolder;  // bytes; empty at start-up

 private:
  TDialogs* Dialogs_;
  const TLangList* Languages_ = nullptr;
};

namespace guarded_detail {
template <class F, class... A>
void CallIgnoringArguments(const F& f, A&&...) { f(); }
}  // namespace guarded_detail

// A handler for a signal: a failure it throws is reported, as the program's
// general error report, instead of leaving the event loop; a stop (EMyStop)
// ends it quietly. The handler may take the signal's arguments or none.
template <class F>
auto Guarded(TWindowServices& services, F f) {
  return [&services, f](auto&&... args) -> void {
    try {
      if constexpr (std::is_invocable_v<const F&, decltype(args)...>) f(args...);
      else guarded_detail::CallIgnoringArguments(f, args...);
    } catch (const EMyStop&) {
    } catch (const std::exception& e) {
      services.ReportFailure(e);
    }
  };
}
