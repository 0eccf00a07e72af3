#pragma once
// Which plural form a count takes in a language, by the language's code
// ("de", "ru", "ar_EG"), after the CLDR rules for whole numbers. Language
// files give a counting text as "key[one]=", "key[few]=" and so on beside
// the plain "key=", which stays the text for a form the file lacks.

#include <cstdint>
#include <string_view>
#include <vector>

enum class TPluralForm { Zero, One, Two, Few, Many, Other };

// "zero", "one", "two", "few", "many", "other".
std::string_view PluralFormName(TPluralForm form);
// The form count takes in the language of localeCode; an unknown code
// counts as English (one and other).
TPluralForm PluralFormOf(std::string_view localeCode, std::uint64_t count);
// Every form a whole number can take in that language, in the order above.
std::vector<TPluralForm> PluralFormsOf(std::string_view localeCode);
