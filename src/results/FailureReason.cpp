/*
 * Finds the words for a file operation's outcome in two steps: a switch maps the status or errno
 * to a language key, then the caller's lookup turns the key into text. An empty key means the
 * language has no entry, and the text functions test its first character to choose what to do
 * instead.
 */
#include "results/FailureReason.h"

#include <cerrno>
#include <cstring>

const char* StatusReasonKey(TFileOpStatus status) {
  switch (status) {
    case TFileOpStatus::SourceMissing: return "ReasonSourceMissing";
    case TFileOpStatus::SourceChanged: return "ReasonSourceChanged";
    case TFileOpStatus::NoTwinLeft: return "ReasonNoTwinLeft";
    case TFileOpStatus::ReadOnlyDeclined: return "ReasonReadOnlyKept";
    case TFileOpStatus::TargetExists: return "ReasonNameTaken";
    case TFileOpStatus::TargetFolderMissing: return "ReasonFolderMissing";
    case TFileOpStatus::NoTrash: return "ReasonNoTrash";
    case TFileOpStatus::KeptChanged: return "ReasonKeptChanged";
    case TFileOpStatus::NotSameFileSystem: return "ReasonOtherFileSystem";
    case TFileOpStatus::NotSupported: return "ReasonNoCloning";
    case TFileOpStatus::Protected: return "ReasonProtected";
    case TFileOpStatus::ContentDiffers: return "ReasonContentDiffers";
    case TFileOpStatus::Done:
    case TFileOpStatus::Stopped:
    case TFileOpStatus::Failed: return "";
  }
  return "";
}

const char* ErrnoKey(int error) {
  switch (error) {
    case EACCES: return "ReasonEACCES";
    case EPERM: return "ReasonEPERM";
    case ENOENT: return "ReasonENOENT";
    case EEXIST: return "ReasonEEXIST";
    case EXDEV: return "ReasonEXDEV";
    case ENOSPC: return "ReasonENOSPC";
    case EDQUOT: return "ReasonEDQUOT";
    case EROFS: return "ReasonEROFS";
    case EBUSY: return "ReasonEBUSY";
    // Both names have the same value on Linux, so a second case label for ENOTSUP would not
    // compile.
    case EOPNOTSUPP: return "ReasonENOTSUP";  // ENOTSUP on Linux
    case EIO: return "ReasonEIO";
    case ENAMETOOLONG: return "ReasonENAMETOOLONG";
    default: return "";
  }
}

QString ErrnoText(const TTextLookup& text, int error) {
  if (error == 0) return {};
  // The lookup is tested before the call because calling an empty std::function throws. Without a
  // key or a lookup, strerror answers.
  if (const char* key = ErrnoKey(error); *key && text) return text(key);
  return QString::fromLocal8Bit(std::strerror(error));
}

QString FailureReasonText(const TTextLookup& text, const TFileOpResult& result) {
  // The status's own reason comes first: TargetExists carrying EEXIST gives "ReasonNameTaken", not
  // the errno's text. Without a lookup the bare key is returned.
  if (const char* key = StatusReasonKey(result.Status); *key) return text ? text(key) : QString(key);
  return result.Status == TFileOpStatus::Failed ? ErrnoText(text, result.Errno) : QString();
}
