#include "results/FailureReason.h"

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

QString FailureReasonText(const TTextLookup& text, const TFileOpResult& result) {
  if (const char* key = StatusReasonKey(result.Status); *key) return text ? text(key) : QString(key);
  return result.Status == TFileOpStatus::Failed ? ErrnoText(text, result.Errno) : QString();
}
