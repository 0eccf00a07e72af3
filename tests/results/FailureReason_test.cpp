// Why a command failed: every status the run can end a command with has a
// text of its own, the common errnos have the language's words, and any
// other errno gets the system's.
#include "results/FailureReason.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "language/Catalogue.h"

namespace {

bool InCatalogue(const char* key) {
  return std::find(kCatalogueKeys.begin(), kCatalogueKeys.end(), std::string_view(key)) != kCatalogueKeys.end();
}
// The key itself stands for its text.
QString KeyAsText(const char* key) { return QString("<%1>").arg(key); }

TEST(FailureReason, EachFailureReadsAsItsReason) {
  struct TCase {
    TFileOpResult Result;
    QString Shown;
  };
  const TCase cases[] = {
      {{TFileOpStatus::SourceMissing, ENOENT}, "<ReasonSourceMissing>"},
      {{TFileOpStatus::SourceChanged, 0}, "<ReasonSourceChanged>"},
      {{TFileOpStatus::NoTwinLeft, 0}, "<ReasonNoTwinLeft>"},
      {{TFileOpStatus::ReadOnlyDeclined, 0}, "<ReasonReadOnlyKept>"},
      {{TFileOpStatus::TargetExists, EEXIST}, "<ReasonNameTaken>"},
      {{TFileOpStatus::TargetFolderMissing, ENOTDIR}, "<ReasonFolderMissing>"},
      {{TFileOpStatus::NoTrash, EXDEV}, "<ReasonNoTrash>"},
      {{TFileOpStatus::KeptChanged, 0}, "<ReasonKeptChanged>"},
      {{TFileOpStatus::NotSameFileSystem, EXDEV}, "<ReasonOtherFileSystem>"},
      {{TFileOpStatus::NotSupported, EOPNOTSUPP}, "<ReasonNoCloning>"},
      {{TFileOpStatus::Protected, 0}, "<ReasonProtected>"},
      {{TFileOpStatus::ContentDiffers, 0}, "<ReasonContentDiffers>"},
      // Refused by the system: its errno's text.
      {{TFileOpStatus::Failed, EACCES}, "<ReasonEACCES>"},
      {{TFileOpStatus::Failed, EPERM}, "<ReasonEPERM>"},
      {{TFileOpStatus::Failed, ENOENT}, "<ReasonENOENT>"},
      {{TFileOpStatus::Failed, EEXIST}, "<ReasonEEXIST>"},
      {{TFileOpStatus::Failed, EXDEV}, "<ReasonEXDEV>"},
      {{TFileOpStatus::Failed, ENOSPC}, "<ReasonENOSPC>"},
      {{TFileOpStatus::Failed, EDQUOT}, "<ReasonEDQUOT>"},
      {{TFileOpStatus::Failed, EROFS}, "<ReasonEROFS>"},
      {{TFileOpStatus::Failed, EBUSY}, "<ReasonEBUSY>"},
      {{TFileOpStatus::Failed, ENOTSUP}, "<ReasonENOTSUP>"},
      {{TFileOpStatus::Failed, EOPNOTSUPP}, "<ReasonENOTSUP>"},
      {{TFileOpStatus::Failed, EIO}, "<ReasonEIO>"},
      {{TFileOpStatus::Failed, ENAMETOOLONG}, "<ReasonENAMETOOLONG>"},
      // No text of the language's own: the system's.
      {{TFileOpStatus::Failed, ETXTBSY}, QString::fromLocal8Bit(std::strerror(ETXTBSY))},
      {{TFileOpStatus::Failed, EMLINK}, QString::fromLocal8Bit(std::strerror(EMLINK))},
      // Nothing known (a line read back from a result file), or no failure.
      {{TFileOpStatus::Failed, 0}, ""},
      {{TFileOpStatus::Done, 0}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Result.Status));
    SCOPED_TRACE(c.Result.Errno);
    EXPECT_EQ(FailureReasonText(KeyAsText, c.Result), c.Shown);
  }
}

// Each key a reason is looked up by is one every language file defines.
TEST(FailureReason, EveryKeyIsInTheCatalogue) {
  for (int s = int(TFileOpStatus::Done); s <= int(TFileOpStatus::ContentDiffers); ++s)
    if (const char* key = StatusReasonKey(TFileOpStatus(s)); *key) EXPECT_TRUE(InCatalogue(key)) << key;
  for (int e = 1; e < 200; ++e)
    if (const char* key = ErrnoKey(e); *key) EXPECT_TRUE(InCatalogue(key)) << key;
}

}  // namespace
