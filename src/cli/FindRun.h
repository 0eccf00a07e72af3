#pragma once
// quillmere-find's work once its command line is understood: the search
// with its progress line, the folders it could not read, and the report.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "pictures/SimilarPictures.h"
#include "search/FileItem.h"
#include "search/ScanFilter.h"
#include "search/SearchProgress.h"

// The search itself: RunSearch, or a stand-in.
using TSearchFunction = std::function<void(const std::vector<std::string>& folders, int64_t minSize,
                                           TFileList& list, TSearchProgress& progress,
                                           const TScanFilter& filter)>;

// The search for similar pictures: RunSimilarPictures, or a stand-in.
using TPictureSearchFunction =
    std::function<void(const std::vector<std::string>& folders, int64_t minSize, const TScanFilter& filter,
                       const TPictureSearch& how, std::vector<TSimilarPicture>& result,
                       TPicturesProgress& progress)>;

struct TFindStreams {
  std::FILE* Out = stdout;    // the report
  std::FILE* Err = stderr;    // messages
  bool ShowProgress = false;  // a progress line on Err
};

// Whether the progress line is shown, as options ask, stderr being a
// terminal or not.
bool ShowsProgress(const TFindOptions& options, bool stderrIsTerminal);

// The summary line of a result (groups as the search leaves them), without
// its line end: "G groups, F files, B bytes to free", B being what
// removing all but one file of each group would free.
std::string SummaryLine(const TFileList& list);

// Searches the FOLDERs of options with search and writes the report in
// the form asked for, with the summary line where asked. A FOLDER that does not exist or is no folder, and
// every folder the search reports unreadable, is named on Err ("cannot
// read FOLDER: why", the name escaped as in the text report); the rest is
// searched and reported. For JSON a relative FOLDER is made absolute from
// the current folder. Ctrl-C (StopRequested) stops the search or the
// writing of the report. Returns the exit status: 0 done, 1 a folder could
// not be read or the report could not be written, 130 stopped.
//
// With options.SimilarPictures, pictures is searched instead (with the
// picture cache of DefaultPictureCacheFile, or cacheFile when given) and
// its groups written as --help tells; a picture that cannot be decoded is
// named on Err with the reason and counts as a file not read; trouble with
// the cache is told on Err and changes nothing else.
int RunFind(const TFindOptions& options, const TSearchFunction& search, const TFindStreams& streams,
            const TPictureSearchFunction& pictures = nullptr, const std::string* cacheFile = nullptr);
