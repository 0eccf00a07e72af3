/*
 * Chooses a rule from the language part of a locale code, then a plural form from the count and
 * its last digits. PluralFormOf and PluralFormsOf both switch on what RuleOf returns, so they must
 * change together: a form the first can return has to be listed by the second.
 */
#include "language/PluralRules.h"

#include <array>
#include <string>

namespace {

enum class TRule { OneOther, ZeroOneOther, Slavic, Polish, Arabic, Hebrew, OtherOnly };

// The language part of a code: "pt_BR" -> "pt".
std::string_view LanguagePart(std::string_view code) {
  const size_t cut = code.find_first_of("_-");
  return cut == std::string_view::npos ? code : code.substr(0, cut);
}

TRule RuleOf(std::string_view code) {
  const std::string_view lang = LanguagePart(code);
  // Codes are compared exactly and in lower case, so "RU" falls through to the one and other rule.
  if (lang == "ru" || lang == "uk" || lang == "be") return TRule::Slavic;
  if (lang == "pl") return TRule::Polish;
  if (lang == "ar") return TRule::Arabic;
  if (lang == "he") return TRule::Hebrew;
  if (lang == "fr" || lang == "pt") return TRule::ZeroOneOther;
  if (lang == "ja" || lang == "zh" || lang == "ko") return TRule::OtherOnly;
  return TRule::OneOther;  // en, de, es, it, tr and the unknown
}

// True for 2 to 4, 22 and 103, but not for 12 to 14 or 112, whose last two digits exclude them.
bool FewEnding(std::uint64_t n) {
  const auto last = n % 10, lastTwo = n % 100;
  return last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
}

}  // namespace

std::string_view PluralFormName(TPluralForm form) {
  // Indexed by the enum's value, so the names must stay in the order of TPluralForm.
  static constexpr std::array<std::string_view, 6> kNames = {"zero", "one", "two", "few", "many", "other"};
  return kNames[static_cast<size_t>(form)];
}

TPluralForm PluralFormOf(std::string_view localeCode, std::uint64_t n) {
  using F = TPluralForm;
  switch (RuleOf(localeCode)) {
    case TRule::OneOther: return n == 1 ? F::One : F::Other;
    case TRule::ZeroOneOther: return n <= 1 ? F::One : F::Other;
    case TRule::Slavic:
      // 1, 21 and 101 take One; 11 and 111 do not, and end as Many.
      if (n % 10 == 1 && n % 100 != 11) return F::One;
      return FewEnding(n) ? F::Few : F::Many;
    case TRule::Polish:
      // Only 1 itself takes One here; 21 is Many, unlike in the Slavic rule.
      if (n == 1) return F::One;
      return FewEnding(n) ? F::Few : F::Many;
    case TRule::Arabic:
      if (n == 0) return F::Zero;
      if (n == 1) return F::One;
      if (n == 2) return F::Two;
      // From here the last two digits decide: 103 is Few, 111 is Many, while 100, 101 and 102 are
      // left for Other.
      if (n % 100 >= 3 && n % 100 <= 10) return F::Few;
      if (n % 100 >= 11) return F::Many;
      return F::Other;
    case TRule::Hebrew:
      if (n == 1) return F::One;
      return n == 2 ? F::Two : F::Other;
    case TRule::OtherOnly: return F::Other;
  }
  return F::Other;
}

std::vector<TPluralForm> PluralFormsOf(std::string_view localeCode) {
  using F = TPluralForm;
  switch (RuleOf(localeCode)) {
    case TRule::OneOther:
    case TRule::ZeroOneOther: return {F::One, F::Other};
    case TRule::Slavic:
    case TRule::Polish: return {F::One, F::Few, F::Many};
    case TRule::Arabic: return {F::Zero, F::One, F::Two, F::Few, F::Many, F::Other};
    case TRule::Hebrew: return {F::One, F::Two, F::Other};
    case TRule::OtherOnly: return {F::Other};
  }
  return {F::Other};
}
