#pragma once
// What the result page's preview shows of a file: its facts as lstat gives
// them, and its first bytes. A link is never followed and nothing that is
// not a regular file is opened for reading, so a FIFO or a device never
// makes the caller wait.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "diverse/FileDescriptor.h"
#include "search/FileItem.h"

enum class TPreviewKind {
  Gone,        // nothing at the path any more
  Unreadable,  // there, but it cannot be read (Error says why)
  NotRegular,  // a link, folder, FIFO, device or socket: not read
  Empty,
  Text,        // the first bytes are UTF-8 without NUL bytes
  Binary,
};

struct TFileFacts {
  bool Known = false;  // lstat succeeded
  mode_t Mode = 0;
  int64_t Size = 0;
  uint64_t Links = 0;
  TFileTime Modified, Changed, Accessed;
};

struct TFilePreview {
  TPreviewKind Kind = TPreviewKind::Gone;
  int Error = 0;     // errno, for Gone and Unreadable
  TFileFacts Facts;  // of the path itself, also when it is not read
  std::string Head;  // the first bytes
  bool Cut = false;  // the file goes on beyond Head
  QString MimeType;  // from the content (and the name), e.g. "image/png"
};

// The first headBytes of the file at path with its facts. When open is
// given and the file is a regular one, it receives the descriptor the
// bytes were read from (O_RDONLY, O_NOFOLLOW, O_NONBLOCK).
TFilePreview ReadFilePreview(const std::string& path, size_t headBytes, TFd* open = nullptr);

// Whether head (the first bytes of a file, cut when the file goes on) is
// text: valid UTF-8, a character cut at its end allowed, and no NUL byte.
bool LooksLikeText(std::string_view head, bool cut);

// The type and permissions as ls shows them: "-rw-r--r--", "drwxrwxrwt".
std::string PermissionsText(mode_t mode);
