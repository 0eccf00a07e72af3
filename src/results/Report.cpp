// Writing the result report.
#include "results/Report.h"

#include "diverse/Diverse.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/FormatSize.h"
#include "results/FileOperations.h"

namespace {

[[noreturn]] void Fail(const std::string& fileName, int error) {
  throw EReportError("Can not write the report \"" + fileName + "\": " + std::strerror(error));
}

}  // namespace

std::string ResultReportText(const TResultModel& model) {
  std::string text;
  for (int g = 0, n = model.GroupCount(); g < n; ++g) {
    const TResultGroup* group = model.GroupAt(g);
    text += FormatSize(group->Size);
    text += "\r\n";
    for (const auto& file : group->Files) {
      text += "  ";
      text += file->Path;
      text += "\r\n";
    }
  }
  return text;
}

void SaveResultReport(const TResultModel& model, const std::string& fileName) {
  std::string_view name = NamePart(fileName);
  if (name.empty() || name == "." || name == "..") Fail(fileName, EISDIR);
  const std::string text = ResultReportText(model);

  std::string folder(FolderPart(fileName));
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + ".quillmere-report-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) Fail(fileName, errno);

  auto abandon = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    Fail(fileName, error);
  };
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    data += n;
    left -= size_t(n);
  }
  // An existing report keeps its permissions.
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  if (::fsync(fd) != 0) abandon(errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) abandon(errno);
  if (::rename(temp.c_str(), fileName.c_str()) != 0) abandon(errno);
}

std::string ReportFileName(std::string_view name) {
  return WithDefaultExtension(std::string(name), ".txt");
}
