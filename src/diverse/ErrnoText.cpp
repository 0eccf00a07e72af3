/*
 * Turns an errno value into words for the user: the table gives its symbolic name, the name makes
 * a language key, and the caller's lookup turns the key into text. Where that chain yields
 * nothing, strerror's text is used instead.
 */
#include "diverse/ErrnoText.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

struct TErrorName {
  int Error;
  std::string_view Name;
};

// The errors a language names; the others keep the system's text. ENOTSUP
// is EOPNOTSUPP on Linux.
constexpr TErrorName kErrorNames[] = {
    {EACCES, "EACCES"}, {EPERM, "EPERM"},   {ENOENT, "ENOENT"},         {ENOTDIR, "ENOTDIR"},
    {EEXIST, "EEXIST"}, {EXDEV, "EXDEV"},   {ENOSPC, "ENOSPC"},         {EDQUOT, "EDQUOT"},
    {EROFS, "EROFS"},   {EBUSY, "EBUSY"},   {EOPNOTSUPP, "ENOTSUP"},    {EIO, "EIO"},
    {ELOOP, "ELOOP"},   {EMFILE, "EMFILE"}, {ENAMETOOLONG, "ENAMETOOLONG"}, {ENFILE, "ENFILE"},
    {ENOMEM, "ENOMEM"}, {ESTALE, "ESTALE"}, {ENODEV, "ENODEV"},
};

}  // namespace

std::string ErrnoTextKey(int error) {
  for (const TErrorName& e : kErrorNames)
    if (e.Error == error) return "SysErr" + std::string(e.Name);
  return {};
}

QString ErrnoText(const TTextLookup& text, int error) {
  if (error == 0) return {};
  // Calling an empty std::function would throw, so text is tested first; ENOENT looks up
  // "SysErrENOENT".
  if (const std::string key = ErrnoTextKey(error); !key.empty() && text) {
    const QString found = text(key.c_str());
    if (!found.isEmpty()) return found;
  }
  return QString::fromLocal8Bit(std::strerror(error));
}
