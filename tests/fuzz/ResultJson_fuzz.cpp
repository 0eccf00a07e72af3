// The result file reader on any bytes: it either refuses them or gives a
// result that survives writing and reading again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "results/ResultJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TSavedResult result;
  try {
    result = ParseResultJson(text);
  } catch (const EResultFileError&) {
    return 0;
  }
  if (!(ParseResultJson(ResultJson(result)) == result)) std::abort();
  return 0;
}
