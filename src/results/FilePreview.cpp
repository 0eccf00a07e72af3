/*
 * Looks at one path without following a link at its end or waiting on a device, and judges whether
 * the first bytes are text. ReadFilePreview takes lstat first, opens the path only if that showed
 * a regular file, then compares fstat with the first look before it reads through the same
 * descriptor. An early return leaves the Kind that tells where it stopped, with the facts gathered
 * until then. PermissionsText stands apart and works from the mode bits alone.
 */
#include "results/FilePreview.h"

#include <QByteArray>
#include <QFile>
#include <QMimeDatabase>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/Diverse.h"

namespace {
TFileFacts FactsOf(const struct stat& st) {
  TFileFacts facts;
  facts.Known = true;
  facts.Mode = st.st_mode;
  facts.Size = int64_t(st.st_size);
  facts.Links = uint64_t(st.st_nlink);
  facts.Modified = FileTimeOf(st.st_mtim);
  facts.Changed = FileTimeOf(st.st_ctim);
  facts.Accessed = FileTimeOf(st.st_atim);
  return facts;
}

// The shared MIME type of what is not a regular file ("inode/fifo").
QString InodeType(mode_t mode) {
  if (S_ISDIR(mode)) return "inode/directory";
  if (S_ISLNK(mode)) return "inode/symlink";
  if (S_ISFIFO(mode)) return "inode/fifo";
  if (S_ISSOCK(mode)) return "inode/socket";
  if (S_ISCHR(mode)) return "inode/chardevice";
  if (S_ISBLK(mode)) return "inode/blockdevice";
  return "application/octet-stream";
}

// Reads up to size bytes from the start; -1 with errno on failure.
ssize_t ReadHead(int fd, char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    // The offset is given with each call, so the descriptor's own position stays at the start for
    // whoever receives it later. A short read goes round again for the rest; only 0, the end of
    // the file, ends the loop early.
    const ssize_t n = ::pread(fd, buffer + done, size - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}
}  // namespace

TFilePreview ReadFilePreview(const std::string& path, size_t headBytes, TFd* open) {
  TFilePreview preview;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    preview.Error = errno;
    // ENOTDIR means that a part of the path before the last is no folder now, so nothing can be at
    // the path either.
    preview.Kind = errno == ENOENT || errno == ENOTDIR ? TPreviewKind::Gone : TPreviewKind::Unreadable;
    return preview;
  }
  preview.Facts = FactsOf(st);
  if (!S_ISREG(st.st_mode)) {
    preview.Kind = TPreviewKind::NotRegular;
    preview.MimeType = InodeType(st.st_mode);
    return preview;
  }
  // A look leaves the file's access time as it was, where the system
  // allows it (the owner, or root).
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  // The name may have changed hands since lstat: O_NOFOLLOW then refuses a link, O_NONBLOCK keeps
  // a FIFO from holding up the open, and O_NOCTTY keeps a terminal from becoming the controlling
  // one.
  TFd fd(::open(path.c_str(), flags | O_NOATIME));
  // EPERM is the answer to O_NOATIME for a file of another owner, so the open is tried once more
  // without it.
  if (!fd.Valid() && errno == EPERM) fd = TFd(::open(path.c_str(), flags));
  if (!fd.Valid()) {
    preview.Error = errno;
    // ELOOP is how O_NOFOLLOW reports a link that took the name after lstat. Facts still holds
    // what lstat saw.
    preview.Kind = errno == ENOENT ? TPreviewKind::Gone
                   : errno == ELOOP ? TPreviewKind::NotRegular
                                    : TPreviewKind::Unreadable;
    return preview;
  }
  // Something else may have taken the name between the two looks.
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0) {
    preview.Error = errno;
    preview.Kind = TPreviewKind::Unreadable;
    return preview;
  }
  preview.Facts = FactsOf(opened);
  // Device and inode together tell one file from another. A different regular file under the name
  // counts as Gone, since the one first looked at is no longer there; Facts by now describes the
  // newcomer.
  if (!S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    preview.Kind = S_ISREG(opened.st_mode) ? TPreviewKind::Gone : TPreviewKind::NotRegular;
    preview.MimeType = InodeType(opened.st_mode);
    return preview;
  }
  preview.Head.resize(headBytes + 1);  // one byte more tells whether the file goes on
  const ssize_t got = ReadHead(fd.Get(), preview.Head.data(), preview.Head.size());
  if (got < 0) {
    preview.Error = errno;
    preview.Kind = TPreviewKind::Unreadable;
    preview.Head.clear();
    return preview;
  }
  // With headBytes 4096 the buffer has 4097 bytes: a file of 4096 gives got = 4096 and Cut false,
  // one of 5000 gives got = 4097 and Cut true. The resize below then drops the extra byte, or the
  // unused end after a shorter file.
  preview.Cut = size_t(got) > headBytes;
  preview.Head.resize(std::min(size_t(got), headBytes));
  // Decided by the bytes read, not by Facts.Size, as files under /proc give size 0 and still have
  // content.
  if (preview.Head.empty()) {
    preview.Kind = TPreviewKind::Empty;
  } else {
    const size_t slash = path.rfind('/');
    const QString name = QFile::decodeName(
        QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
    preview.MimeType = QMimeDatabase()
                           .mimeTypeForFileNameAndData(name, QByteArray::fromStdString(preview.Head))
                           .name();
    preview.Kind = LooksLikeText(preview.Head, preview.Cut) ? TPreviewKind::Text : TPreviewKind::Binary;
  }
  // Reached only when the file was read, so after an early return the caller's descriptor is as it
  // was.
  if (open) *open = std::move(fd);
  return preview;
}

bool LooksLikeText(std::string_view head, bool cut) {
  if (head.find('\0') != std::string_view::npos) return false;
  if (cut) {
    // A character cut by the end of what was read: its lead byte and up
    // to two continuation bytes before the end.
    size_t back = 0;
    // Stops at three bytes, since a UTF-8 character has at most three after its lead byte; the
    // size test keeps the index inside a short head.
    while (back < 3 && back < head.size() &&
           (static_cast<unsigned char>(head[head.size() - 1 - back]) & 0xC0) == 0x80)
      ++back;
    if (back < head.size()) {
      const auto lead = static_cast<unsigned char>(head[head.size() - 1 - back]);
      // Bytes that cannot start a character count as length 1, so they are left in for IsValidUtf8
      // to judge.
      const size_t length = lead >= 0xF5 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
      // Only an unfinished character is taken off. E2 82 at the end gives back = 1 and length 3,
      // more than 2, so both bytes go; a whole C3 A9 gives length 2, not more than 2, and stays.
      if (length > back + 1) head.remove_suffix(back + 1);
    }
  }
  return IsValidUtf8(head);
}

std::string PermissionsText(mode_t mode) {
  std::string text(10, '-');
  text[0] = S_ISDIR(mode) ? 'd' : S_ISLNK(mode) ? 'l' : S_ISFIFO(mode) ? 'p' : S_ISSOCK(mode) ? 's'
            : S_ISCHR(mode) ? 'c' : S_ISBLK(mode) ? 'b' : '-';
  const char* const letters = "rwxrwxrwx";
  // Bit 8 is the owner's read and bit 0 the others' execute. Mode 0644 has bits 8, 7, 5 and 2 set,
  // which gives "rw-r--r--".
  for (int i = 0; i < 9; ++i)
    if (mode & (1u << (8 - i))) text[size_t(i + 1)] = letters[i];
  // Shares the place of an execute letter, so it must run after the loop has set the "x". Mode
  // 04755 turns "rwx" into "rws", while 04644 turns "rw-" into "rwS".
  const auto special = [&](mode_t bit, size_t at, char set, char setNoExecute) {
    if (mode & bit) text[at] = text[at] == 'x' ? set : setNoExecute;
  };
  special(S_ISUID, 3, 's', 'S');
  special(S_ISGID, 6, 's', 'S');
  special(S_ISVTX, 9, 't', 'T');
  return text;
}
