// The language file reader on any bytes: no crash, and every item it keeps
// follows the line rules.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "language/Language.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TLang lang;
  lang.LoadFromBytes(bytes);
  size_t lines = 1;
  for (char c : bytes) lines += c == '\n';
  Check(lang.Items.size() <= lines);
  for (const TLangItem& item : lang.Items) {
    for (const std::string* part : {&item.Name, &item.Value})
      Check(part->find_first_of("\n\r\x1a") == std::string::npos);
    Check(item.Name.find('=') == std::string::npos);
    // The line was trimmed and is no comment.
    if (!item.Name.empty()) {
      Check(!IsBlank(item.Name.front()) && item.Name.front() != ';');
    }
    if (!item.Value.empty()) Check(!IsBlank(item.Value.back()));
    // The first item of a name is the one found.
    const std::string found = lang.GetValue(item.Name);
    for (const TLangItem& other : lang.Items)
      if (other.Name == item.Name) {
        Check(found == other.Value);
        break;
      }
  }
  (void)lang.GetValue("Language");
  return 0;
}
