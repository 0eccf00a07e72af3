/*
 * Turns an errno value into a reason to show: the table gives its symbolic name, the name a
 * language key, and strerror serves when either step yields nothing.
 */
#include "diverse/widgets/SystemErrorText.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "diverse/widgets/WindowServices.h"

namespace {

struct TErrorName {
  int Error;
  std::string_view Name;
};

// The errors a language may name; the others keep the system's text.
constexpr TErrorName kErrorNames[] = {
    {ENOENT, "ENOENT"},   {ENOTDIR, "ENOTDIR"},           {EACCES, "EACCES"}, {EPERM, "EPERM"},
    {EIO, "EIO"},         {ELOOP, "ELOOP"},               {ENAMETOOLONG, "ENAMETOOLONG"},
    {EMFILE, "EMFILE"},   {ENFILE, "ENFILE"},             {ENOMEM, "ENOMEM"}, {ESTALE, "ESTALE"},
    {ENODEV, "ENODEV"},
};

}  // namespace

QString SystemErrorText(const TWindowServices& services, int error) {
  for (const TErrorName& e : kErrorNames) {
    if (e.Error != error) continue;
    const QString text = services.GetText("SysErr" + std::string(e.Name));
    if (!TWindowServices::IsMissing(text) && !text.isEmpty()) return text;
    // Each error stands once in the table, so a missing or empty text goes straight to the
    // system's wording.
    break;
  }
  // strerror answers in the locale's encoding, hence the local 8-bit conversion.
  return QString::fromLocal8Bit(std::strerror(error));
}
