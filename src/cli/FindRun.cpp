/*
 * Runs one search, writes its report and returns the exit status. RunFind sorts the named folders
 * into usable and unusable, passes the usable ones to the search with a TCliProgress, and hands
 * the list it fills to a writer, which sends text out through TReportOutput. TCliProgress also
 * remembers what could not be read, for the JSON header and the exit status. Ctrl-C travels as
 * EMyStop, thrown by Pump or Drain and caught in RunFind. Writers and summary see a group as a run
 * of neighbours with one group number, so the list must keep each group together.
 */
#include "cli/FindRun.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/Interrupt.h"
#include "diverse/PathText.h"
#include "diverse/FormatSize.h"
#include "results/ResultJson.h"
#include "search/Grouping.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitTrouble = 1;
// 128 plus 2, the number of SIGINT: the status shells give a program ended by Ctrl-C.
constexpr int kExitStopped = 130;

// Progress on stderr when asked for; Ctrl-C turns into EMyStop at the pump.
class TCliProgress : public TPicturesProgress {
 public:
  TCliProgress(std::FILE* err, bool show) : Err_(err), Show_(show) {
    // A line longer than the terminal would wrap, and only its last row be
    // cleared.
    struct winsize size {};
    // One column is held back: a width of 80 gives 79. When err is no terminal, or reports a width
    // of 0 or 1, Columns_ stays 0 and lines are not cut.
    if (show && ::ioctl(::fileno(err), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) Columns_ = size.ws_col - 1;
  }
  ~TCliProgress() override { Clear(); }

  // Forgets the byte counts of the step before, so the percentage goes by position until Bytes is
  // called again, and draws at once instead of waiting for the next Pump.
  void BeginStep(int step) override {
    Step_ = step;
    HasBytes_ = false;
    Draw(true);
  }
  void FilesFound(int64_t count) override { Files_ = count; }
  void Bytes(int64_t done, int64_t toRead) override {
    HasBytes_ = true;
    Done_ = done;
    ToRead_ = toRead;
  }
  void SetRange(int maximum) override { Max_ = maximum; Pos_ = 0; }
  void SetPosition(int position) override { Pos_ = position; }
  int Position() const override { return Pos_; }
  int Maximum() const override { return Max_; }
  // Stops the work by throwing, so the exception has to pass through the search to the catch in
  // RunFind. Drawing comes second and is limited in rate.
  void Pump() override {
    if (StopRequested()) throw EMyStop();
    Draw(false);
  }
  // Beyond Report, which names the folder on stderr and marks the run as failed, this keeps the
  // entry for the JSON header.
  void FolderUnreadable(const std::string& folder, int error) override {
    Report(folder, error);
    Unreadable_.push_back({folder, std::strerror(error)});
  }
  // A file the search could not read: it may have copies the report cannot
  // name, so it counts as a folder not read does.
  void FileUnreadable(const std::string& path, int error) override { FolderUnreadable(path, error); }
  void PictureUnreadable(const std::string& path, TPictureError error) override {
    Clear();
    std::fprintf(Err_, "%s: cannot read %s: %s\n", kFindProgram, EscapePath(path, TBackslashes::Always).c_str(),
                 PictureErrorText(error));
    Failed_ = true;
    Unreadable_.push_back({path, PictureErrorText(error)});
  }
  // Does not set Failed_: the search goes on without the cache or with a new one, so the exit
  // status is unaffected.
  void CacheTrouble(TCacheTrouble trouble, const std::string& detail) override {
    Clear();
    const std::string shown = EscapePath(detail, TBackslashes::Always);
    switch (trouble) {
      case TCacheTrouble::SetAside:
        std::fprintf(Err_, "%s: the picture cache was damaged; set aside as %s and begun anew\n", kFindProgram,
                     shown.c_str());
        break;
      case TCacheTrouble::Locked:
        std::fprintf(Err_, "%s: the picture cache is locked by another program (%s); searching without it\n",
                     kFindProgram, shown.c_str());
        break;
      case TCacheTrouble::Unavailable:
        std::fprintf(Err_, "%s: cannot use the picture cache (%s); searching without it\n", kFindProgram,
                     shown.c_str());
        break;
    }
  }
  void Pictures(int64_t done, int64_t total, int64_t fromCache) override {
    HasPictures_ = true;
    PicturesDone_ = done;
    PicturesTotal_ = total;
    FromCache_ = fromCache;
  }
  void SetPictureSteps() { PictureSteps_ = true; }

  // Names a folder or file that cannot be read on stderr.
  void Report(const std::string& path, int error) {
    Clear();
    std::fprintf(Err_, "%s: cannot read %s: %s\n", kFindProgram, EscapePath(path, TBackslashes::Always).c_str(),
                 std::strerror(error));
    Failed_ = true;
  }

  void Clear() {
    if (!Shown_) return;
    // Goes back to the first column and erases to the end of the row. Shown_ turns false only
    // after the flush, and a second call then does nothing.
    std::fputs("\r\033[K", Err_);
    std::fflush(Err_);
    Shown_ = false;
    SetProgressLineShown(false);
  }

  bool Failed() const { return Failed_; }
  const std::vector<TSavedUnreadable>& Unreadable() const { return Unreadable_; }

 private:
  void Draw(bool force) {
    if (!Show_) return;
    const int64_t ms = TPumpTimer::NowMs();
    // At most one draw each 100 ms, however often Pump is called; force passes this for a new
    // step.
    if (!force && ms - LastMs_ < 100) return;
    LastMs_ = ms;
    static const char* const kSteps[] = {"", "Scanning folders", "Computing checksums", "Comparing files"};
    static const char* const kPictureSteps[] = {"", "Scanning folders", "Reading pictures", "Grouping pictures"};
    const char* label = (Step_ >= 1 && Step_ <= 3) ? (PictureSteps_ ? kPictureSteps : kSteps)[Step_] : "";
    // While content is read the share of its bytes, else of the step's units.
    int percent = Max_ ? int(int64_t(Pos_) * 100 / Max_) : 0;
    // Nothing to read counts as 100, which also avoids a division by zero. The minimum keeps the
    // share at 100 when more was read than foretold, and double keeps the product from
    // overflowing: 3 of 4 bytes give 75.
    if (HasBytes_) percent = ToRead_ > 0 ? int(double(std::min(Done_, ToRead_)) * 100 / double(ToRead_)) : 100;
    Shown_ = true;
    SetProgressLineShown(true);
    std::string line = std::to_string(Step_) + "/3 " + label + "... " + std::to_string(percent) + "%";
    if (Files_ >= 0) line += ", " + std::to_string(Files_) + " files";
    if (HasBytes_) line += ", read " + FormatSize(Done_) + " of " + FormatSize(ToRead_) + " bytes";
    if (HasPictures_ && Step_ == 2)
      line += ", " + std::to_string(PicturesDone_) + " of " + std::to_string(PicturesTotal_) + " pictures (" +
              std::to_string(FromCache_) + " known)";
    if (Columns_ > 0 && line.size() > Columns_) line.resize(Columns_);
    std::fprintf(Err_, "\r\033[K%s", line.c_str());
    std::fflush(Err_);
  }

  std::FILE* Err_;
  bool Show_;
  bool Shown_ = false;
  bool Failed_ = false;
  int Step_ = 0;
  int Max_ = 0;
  int Pos_ = 0;
  int64_t LastMs_ = 0;
  size_t Columns_ = 0;  // the longest line shown; 0: any
  int64_t Files_ = -1;  // -1: none told
  bool HasBytes_ = false;
  int64_t Done_ = 0, ToRead_ = 0;
  std::vector<TSavedUnreadable> Unreadable_;
  bool PictureSteps_ = false;
  bool HasPictures_ = false;
  int64_t PicturesDone_ = 0, PicturesTotal_ = 0, FromCache_ = 0;
};

// The report on its way out: written in large pieces, each after a look
// at Ctrl-C.
class TReportOutput {
 public:
  explicit TReportOutput(std::FILE* out) : Out_(out) { Text.reserve(kPiece + 65536); }

  // Writes what is held once there is enough of it (all: whatever there
  // is). False with errno set when the writing failed. EMyStop after
  // Ctrl-C, also one that came too late to stop the search.
  bool Drain(bool all = false) {
    // Below 1 MiB it returns without looking at Ctrl-C, so the look comes once per piece and
    // before the writing. A piece held when EMyStop is thrown is not written, but earlier pieces
    // have already gone out.
    if (!all && Text.size() < kPiece) return true;
    if (StopRequested()) throw EMyStop();
    if (Text.empty()) return true;
    const bool ok = std::fwrite(Text.data(), 1, Text.size(), Out_) == Text.size();
    Text.clear();
    return ok;
  }
  // fwrite may leave bytes in stdio's buffer, so an error such as a full disk can show only at the
  // flush. The order matters: the rest first, then the flush, then the stream's error flag.
  bool Finish() { return Drain(true) && std::fflush(Out_) == 0 && !std::ferror(Out_); }

  std::string Text;

 private:
  static constexpr size_t kPiece = 1 << 20;
  std::FILE* Out_;
};

uint32_t GroupOf(const TFileItem& item) { return item.Group; }
uint32_t GroupOf(const TSimilarPicture& picture) { return picture.File.Group; }
// Where a group of a list of files or of pictures begins and ends.
template <class TList>
bool GroupStartsAt(const TList& list, size_t i) {
  // Compares with the neighbour only. Group numbers 5, 5, 7 start at 0 and 2 and end at 1 and 2; i
  // == 0 is tested first because there is no element before it.
  return i == 0 || GroupOf(list[i]) != GroupOf(list[i - 1]);
}
template <class TList>
bool GroupEndsAt(const TList& list, size_t i) {
  return i + 1 == list.size() || GroupOf(list[i]) != GroupOf(list[i + 1]);
}

bool WriteText(const TFileList& list, const TFindOptions& options, TReportOutput& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (GroupStartsAt(list, i)) {
      out.Text += FormatSize(list[i].Size);
      out.Text += '\n';
      if (options.OmitFirst) continue;
    }
    out.Text += "  ";
    if (options.Sizes) {
      out.Text += std::to_string(list[i].Size);
      out.Text += '\t';
    }
    out.Text += EscapePath(list[i].FullName(), TBackslashes::Always);
    out.Text += '\n';
    if (!out.Drain()) return false;
  }
  return out.Finish();
}

// Paths go out raw, without escapes, since a path cannot contain NUL. Files a and b of one group
// give a NUL b NUL NUL.
bool WriteNull(const TFileList& list, const TFindOptions& options, TReportOutput& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (options.OmitFirst && GroupStartsAt(list, i)) continue;  // a group has two files or more
    out.Text += *list[i].Path;
    out.Text += list[i].Name;
    out.Text += '\0';
    if (GroupEndsAt(list, i)) out.Text += '\0';
    if (!out.Drain()) return false;
  }
  return out.Finish();
}

// The writer appends to out.Text, which Drain empties between files, so the document leaves in
// pieces. Each BeginGroup needs its EndGroup before the next, and End comes once, also for an
// empty list.
bool WriteJson(const TFileList& list, const TSavedResult& header, TReportOutput& out) {
  TResultJsonWriter writer(out.Text);
  writer.Begin(header);
  for (size_t i = 0; i < list.size(); ++i) {
    if (GroupStartsAt(list, i)) writer.BeginGroup(list[i].Size);
    writer.File(SavedFileOf(list[i].FullName(), list[i].Identity));
    if (GroupEndsAt(list, i)) writer.EndGroup();
    if (!out.Drain()) return false;
  }
  writer.End();
  return out.Finish();
}


// A result file's header for this run.
TSavedResult Header(const TFindOptions& options, const std::vector<std::string>& named,
                    const TCliProgress& progress) {
  TSavedResult header;
  header.Program = std::string(kFindProgram) + " " + kFindVersion;
  header.Folders = named;
  header.MinSize = options.MinSize;
  header.MaxSize = options.Filter.MaxSize;
  header.Exclude = options.Filter.Exclude;
  header.OneFileSystem = options.Filter.OneFileSystem;
  header.Hidden = options.Filter.Hidden;
  // Complete only once the search is over, so RunFind builds the header after it.
  header.Unreadable = progress.Unreadable();
  return header;
}

bool WritePicturesJson(const std::vector<TSimilarPicture>& list, const TSavedResult& header, TReportOutput& out) {
  TResultJsonWriter writer(out.Text);
  writer.Begin(header);
  for (size_t i = 0; i < list.size(); ++i) {
    const TSimilarPicture& p = list[i];
    if (GroupStartsAt(list, i)) writer.BeginGroup(p.File.Size, true);
    TSavedFile file = SavedFileOf(p.File.FullName(), p.File.Identity);
    file.Size = p.File.Size;  // the walk's, as the group's is
    file.Distance = p.Distance;
    file.Width = p.Facts.Width;
    file.Height = p.Facts.Height;
    file.Format = PictureFormatName(p.Facts.Format);
    writer.File(file);
    if (GroupEndsAt(list, i)) writer.EndGroup();
    if (!out.Drain()) return false;
  }
  writer.End();
  return out.Finish();
}

bool WritePicturesText(const std::vector<TSimilarPicture>& list, const TFindOptions& options, TReportOutput& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (GroupStartsAt(list, i)) {
      // Counts ahead to the group's end: from i = 4 in a group ending at 6 it gives 3. GroupEndsAt
      // holds for the last element, so the loop cannot run past the list.
      size_t count = 1;
      while (!GroupEndsAt(list, i + count - 1)) ++count;
      out.Text += std::to_string(count) + " pictures\n";
      if (options.OmitFirst) continue;
    }
    const TSimilarPicture& p = list[i];
    out.Text += "  " + std::to_string(p.Distance) + "\t" + std::to_string(p.Facts.Width) + "x" +
                std::to_string(p.Facts.Height) + "\t" + PictureFormatName(p.Facts.Format) + "\t";
    if (options.Sizes) out.Text += std::to_string(p.File.Size) + "\t";
    out.Text += EscapePath(p.File.FullName(), TBackslashes::Always);
    out.Text += '\n';
    if (!out.Drain()) return false;
  }
  return out.Finish();
}

// A number of any size in decimal.
std::string Decimal(unsigned __int128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + int(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

std::string Counted(unsigned __int128 count, const char* one, const char* many) {
  return Decimal(count) + " " + (count == 1 ? one : many);
}

// The current folder, or "" with errno set.
std::string CurrentFolder() {
  // ERANGE means the buffer was too small, so it doubles from 4096; the last size tried is 2 MiB.
  // Any other error ends the loop at once.
  for (size_t size = 4096;; size *= 2) {
    std::unique_ptr<char[]> buffer(new char[size]);
    if (::getcwd(buffer.get(), size)) return buffer.get();
    if (errno != ERANGE || size > (1u << 20)) return {};
  }
}

}  // namespace

bool ShowsProgress(const TFindOptions& options, bool stderrIsTerminal) {
  if (options.Quiet) return false;
  switch (options.Progress) {
    case TProgressMode::On: return true;
    case TProgressMode::Off: return false;
    case TProgressMode::Auto: break;
  }
  return stderrIsTerminal;
}

// The first file of each group counts as kept; the sizes of the others add up. A group of three
// files of 10 bytes and one of two files of 5 give "2 groups, 5 files, 25 bytes to free".
std::string SummaryLine(const TFileList& list) {
  // 128 bits: a few files near the 63-bit size limit would overflow 64.
  unsigned __int128 groups = 0, bytes = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (GroupStartsAt(list, i)) ++groups;
    else bytes += uint64_t(list[i].Size);
  }
  return Counted(groups, "group", "groups") + ", " + Counted(list.size(), "file", "files") + ", " +
         Counted(bytes, "byte", "bytes") + " to free";
}

int RunFind(const TFindOptions& options, const TSearchFunction& search, const TFindStreams& streams,
            const TPictureSearchFunction& pictures, const std::string* cacheFile) {
  TCliProgress progress(streams.Err, streams.ShowProgress);
  if (options.SimilarPictures) progress.SetPictureSteps();
  const bool json = options.Format == TOutputFormat::Json;

  std::vector<std::string> named, searched;
  std::string cwd;
  int cwdError = 0;
  for (std::string folder : options.Folders) {
    // Must be caught here: the code below reads folder[0] and folder.back().
    if (folder.empty()) {
      progress.Report(folder, ENOENT);
      continue;
    }
    if (json && folder[0] != '/') {
      // Asks for the current folder once, at the first relative name; cwdError keeps a failure so
      // that it is not tried again for each folder.
      if (cwd.empty() && cwdError == 0) {
        cwd = CurrentFolder();
        if (cwd.empty()) cwdError = errno ? errno : ENOENT;
      }
      if (cwdError) {
        // Without the current folder it cannot be written as an absolute path.
        progress.Report(folder, cwdError);
        continue;
      }
      folder = cwd + "/" + folder;
    }
    // Plain, as a result file's paths are: "." and "//" parts go.
    if (json) folder = PlainPathText(folder);
    struct stat st;
    int error = 0;
    if (::stat(folder.c_str(), &st) != 0) error = errno;
    else if (!S_ISDIR(st.st_mode)) error = ENOTDIR;
    if (folder.back() != '/') folder.push_back('/');
    // named keeps unusable folders too, for the JSON header; only searched decides what is read.
    named.push_back(folder);
    if (error) progress.FolderUnreadable(folder, error);
    else searched.push_back(folder);
  }

  TFileList list;
  TReportOutput out(streams.Out);
  bool written = false;
  try {
    if (options.SimilarPictures) {
      TPictureSearch how;
      how.Level = options.Similarity;
      how.CacheFile = cacheFile ? *cacheFile : DefaultPictureCacheFile();
      std::vector<TSimilarPicture> found;
      if (pictures) pictures(searched, options.MinSize, options.Filter, how, found, progress);
      // Both streams may be one terminal, so the line has to go before the report starts.
      progress.Clear();
      // Copied in the same order, so SummaryLine and WriteNull, which take a file list, see the
      // same groups and first files.
      for (const TSimilarPicture& p : found) list.push_back(p.File);
      if (options.Summary == TSummaryMode::Only) {
        out.Text = SummaryLine(list) + "\n";
        written = out.Finish();
      } else if (options.Format == TOutputFormat::Null) {
        written = WriteNull(list, options, out);
      } else if (json) {
        written = WritePicturesJson(found, Header(options, named, progress), out);
      } else {
        written = WritePicturesText(found, options, out);
      }
    } else {
      search(searched, options.MinSize, list, progress, options.Filter);
      progress.Clear();
      // Comes before any writer, as they take the order they find. The picture list is written as
      // it came.
      OrderGroupsLargestFirst(list);
      if (options.Summary == TSummaryMode::Only) {
        out.Text = SummaryLine(list) + "\n";
        written = out.Finish();
      } else if (options.Format == TOutputFormat::Text) {
        written = WriteText(list, options, out);
      } else if (options.Format == TOutputFormat::Null) {
        written = WriteNull(list, options, out);
      } else {
        written = WriteJson(list, Header(options, named, progress), out);
      }
    }
  } catch (const EMyStop&) {
    // Pieces of the report written before Ctrl-C stay written; the message and the status mark it
    // as cut off.
    progress.Clear();
    std::fprintf(streams.Err, "%s: stopped\n", kFindProgram);
    return kExitStopped;
  }
  if (!written) {
    std::fprintf(streams.Err, "%s: cannot write the report: %s\n", kFindProgram, std::strerror(errno));
    return kExitTrouble;
  }
  if (options.Summary == TSummaryMode::AfterReport) std::fprintf(streams.Err, "%s\n", SummaryLine(list).c_str());
  // A whole report still gives 1 when a folder, file or picture could not be read.
  return progress.Failed() ? kExitTrouble : kExitOk;
}
