// The run journal: one line per change, fields separated by blanks, paths
// percent-encoded so that any byte survives.
#include "results/RunJournal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/FileDescriptor.h"
#include "diverse/MakeFolders.h"
#include "diverse/PercentEncoding.h"
#include "results/CommandKind.h"

namespace {

// ReadJournal compares this whole line, so a journal that starts with any other text reads as
// having no entries. Changing it makes journals already on disk unreadable to undo.
constexpr const char* kHeader = "quillmere-journal 1";

// The command an entry records; a file put in the trash was deleted.
TCommandKind CommandKindOf(TJournalKind kind) {
  switch (kind) {
    case TJournalKind::Trash:
    case TJournalKind::Delete: return TCommandKind::Delete;
    case TJournalKind::Move: return TCommandKind::Move;
    case TJournalKind::Copy: return TCommandKind::Copy;
    case TJournalKind::Link: return TCommandKind::Link;
    case TJournalKind::Clone: return TCommandKind::Clone;
  }
  return TCommandKind::Delete;
}

// The journal names its entries as the result file names its commands.
std::string_view KindName(TJournalKind kind) {
  // Trash needs a word of its own because CommandKindOf folds it into Delete. With one word for
  // both, a trashed file would read back as one that cannot be restored.
  return kind == TJournalKind::Trash ? "trash" : SavedName(CommandKindOf(kind));
}

bool KindOf(const std::string& word, TJournalKind& kind) {
  // Inverts KindName by trying each kind, so writing and reading share one set of words. A new
  // kind must join this list, or its lines are dropped on reading. On false, kind is left as it
  // was.
  for (TJournalKind k : {TJournalKind::Trash, TJournalKind::Delete, TJournalKind::Move, TJournalKind::Copy,
                         TJournalKind::Link, TJournalKind::Clone})
    if (word == KindName(k)) {
      kind = k;
      return true;
    }
  return false;
}

// A path as one field: ":" and its bytes percent-encoded (so "" is ":").
std::string Field(const std::string& bytes) { return ":" + PercentEncodePath(bytes); }
// The leading ':' is required because the line is split at blanks: an empty path written as
// nothing would vanish and shift every later field by one.
bool FromField(const std::string& field, std::string& bytes) {
  return !field.empty() && field[0] == ':' && PercentDecode(std::string_view(field).substr(1), bytes);
}

}  // namespace

std::string JournalFileName() {
  std::string state;
  // A value that is not an absolute path counts as unset and falls through to HOME, so the journal
  // never depends on the current folder.
  if (const char* s = std::getenv("XDG_STATE_HOME"); s && s[0] == '/') {
    state = s;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    state = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  // back() is valid here: both branches above accept only text that starts with '/'.
  if (state.back() != '/') state += '/';
  return state + "quillmere/last-run.journal";
}

int TRunJournal::Start(const std::string& fileName) {
  // Dropped first, and set again only after the header is on disk. After any failure below,
  // Started() is false and Add returns EBADF.
  Fd_.Reset();
  if (fileName.empty()) return ENOENT;
  // The last run's journal goes first, so that a journal that cannot be
  // started leaves none that undo would take for this run's. Should the
  // name not go, the truncation below still empties it.
  ::unlink(fileName.c_str());
  if (int e = MakeFolders(std::string(FolderOf(fileName)))) return e;
  // O_NOFOLLOW makes the open fail if a symbolic link sits at the name, rather than emptying the
  // file it points to. Mode 0600 keeps the recorded paths readable by the owner only.
  TFd fd(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid()) return errno;
  if (int e = WriteAll(fd.Get(), std::string(kHeader) + "\n")) return e;
  if (::fsync(fd.Get()) != 0) return errno;
  Fd_ = std::move(fd);
  return 0;
}

int TRunJournal::Add(const TJournalEntry& entry) {
  if (!Fd_.Valid()) return EBADF;
  if (int e = WriteAll(Fd_.Get(), JournalLine(entry) + "\n")) return e;
  // fdatasync is enough: it flushes the data and the file size needed to read it back, and may
  // skip the timestamps.
  return ::fdatasync(Fd_.Get()) == 0 ? 0 : errno;
}

std::string JournalLine(const TJournalEntry& e) {
  std::ostringstream out;
  // The order here must match the extraction in ParseJournalLine: kind, three paths, device,
  // inode, size and modification time, then mode, owner, group, access and modification time of
  // the earlier look, and the closing ".". Device and inode are widened to the 64-bit type the
  // parser reads.
  out << KindName(e.Kind) << ' ' << Field(e.Source) << ' ' << Field(e.Target) << ' ' << Field(e.Info) << ' '
      << uint64_t(e.Identity.Device) << ' ' << uint64_t(e.Identity.Inode) << ' ' << e.Identity.Size << ' '
      << e.Identity.MTime.Sec << ' ' << e.Identity.MTime.Nsec << ' ' << e.Look.Mode << ' ' << e.Look.Uid << ' '
      << e.Look.Gid << ' ' << e.Look.ATime.Sec << ' ' << e.Look.ATime.Nsec << ' ' << e.Look.MTime.Sec << ' '
      << e.Look.MTime.Nsec << " .";
  return out.str();
}

// Numbers are read straight into e, so after a false return it may be partly filled and must be
// dropped, as ReadJournal does.
bool ParseJournalLine(const std::string& line, TJournalEntry& e) {
  std::istringstream in(line);
  std::string kind, source, target, info, end;
  uint64_t device = 0, inode = 0;
  int64_t times[6] = {};  // seconds and nanoseconds of three times
  in >> kind >> source >> target >> info >> device >> inode >> e.Identity.Size >> times[0] >> times[1] >>
      e.Look.Mode >> e.Look.Uid >> e.Look.Gid >> times[2] >> times[3] >> times[4] >> times[5] >> end;
  // The closing "." tells a complete line from one a crash cut short.
  if (!in || end != "." || !KindOf(kind, e.Kind)) return false;
  // Nothing may follow the ".", so two entries run together on one line are refused as a whole.
  std::string rest;
  if (in >> rest) return false;
  TFileTime* fields[3] = {&e.Identity.MTime, &e.Look.ATime, &e.Look.MTime};
  for (int t = 0; t < 3; ++t) {
    // Nanoseconds are checked as 64-bit values before they are narrowed to 32 bits; a value such
    // as 1000000000 refuses the line.
    if (times[2 * t + 1] < 0 || times[2 * t + 1] > 999999999) return false;
    *fields[t] = {times[2 * t], int32_t(times[2 * t + 1])};
  }
  e.Identity.Device = dev_t(device);
  e.Identity.Inode = ino_t(inode);
  return FromField(source, e.Source) && FromField(target, e.Target) && FromField(info, e.Info);
}

std::vector<TJournalEntry> ReadJournal(const std::string& fileName) {
  std::vector<TJournalEntry> entries;
  std::ifstream in(fileName, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return entries;
  while (std::getline(in, line)) {
    TJournalEntry entry;
    // A bad line is skipped and reading goes on, so one damaged entry does not hide those after
    // it.
    if (ParseJournalLine(line, entry)) entries.push_back(std::move(entry));
  }
  return entries;
}

int WriteJournal(const std::string& fileName, const std::vector<TJournalEntry>& entries) {
  // A journal that is already absent counts as removed: ENOENT gives 0.
  if (entries.empty()) return ::unlink(fileName.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  const std::string temp = fileName + ".new";
  {
    // The new journal is built beside the old one, so an error in here returns with the old
    // entries still in place under fileName. The block ends the writer's life before the rename.
    TRunJournal journal;
    if (int e = journal.Start(temp)) return e;
    for (const TJournalEntry& entry : entries)
      if (int e = journal.Add(entry)) return e;
  }
  // rename swaps the name in one step: a reader finds either the old journal or the complete new
  // one.
  return ::rename(temp.c_str(), fileName.c_str()) == 0 ? 0 : errno;
}

std::string JournalEntryText(const TJournalEntry& e) {
  std::string line(LineWord(CommandKindOf(e.Kind)));
  line += e.Source;
  switch (e.Kind) {
    case TJournalKind::Trash:
    case TJournalKind::Delete: break;
    case TJournalKind::Move:
    case TJournalKind::Copy: line += "->" + std::string(FolderOf(e.Target)); break;
    case TJournalKind::Link:
    case TJournalKind::Clone: line += "->" + e.Target; break;
  }
  return line;
}

TFileOpResult UndoEntry(const TJournalEntry& e) {
  // Only Move compares identities here; the other kinds that can be undone hand the recorded
  // identity to the operation they call.
  switch (e.Kind) {
    case TJournalKind::Trash: return RestoreFromTrash({e.Target, e.Info}, e.Identity, e.Source);
    case TJournalKind::Delete: return {TFileOpStatus::Failed, ENOENT};
    case TJournalKind::Move: {
      TFileIdentity now;
      if (!ReadFileIdentity(e.Target, now)) return {TFileOpStatus::SourceMissing, ENOENT};
      if (!UnchangedSince(e.Identity, now)) return {TFileOpStatus::SourceChanged, 0};
      // The identity just read is passed on, so the move acts on the file that passed the check
      // above.
      return MoveResultFile(e.Target, now, std::string(FolderOf(e.Source)));
    }
    case TJournalKind::Copy: return TrashOwnCopy(e.Target, e.Identity, e.Source);
    // Source is the name the run replaced, so it is the one to get its own copy; the kept file in
    // Target is not passed.
    case TJournalKind::Link:
    case TJournalKind::Clone: return GiveOwnCopy(e.Source, e.Identity, e.Look);
  }
  return {TFileOpStatus::Failed, EINVAL};
}

const char* UndoLeftKey(const TJournalEntry& entry, const TFileOpResult& result) {
  // Tested before the status: UndoEntry reports a deletion as Failed, which would otherwise end in
  // the default, "UndoLeftRefused".
  if (entry.Kind == TJournalKind::Delete) return "UndoLeftForGood";
  switch (result.Status) {
    case TFileOpStatus::NoTwinLeft: return "UndoLeftLastCopy";
    case TFileOpStatus::SourceMissing:
    case TFileOpStatus::SourceChanged:
    case TFileOpStatus::KeptChanged: return "UndoLeftChanged";
    case TFileOpStatus::TargetExists:
    case TFileOpStatus::TargetFolderMissing: return "UndoLeftPlaceTaken";
    default: return "UndoLeftRefused";
  }
}

TUndoOutcome UndoLastRun(const std::string& fileName) {
  TUndoOutcome outcome;
  const std::vector<TJournalEntry> entries = ReadJournal(fileName);
  std::vector<TJournalEntry> kept;
  // Going backwards undoes a later change before the earlier one it may have built on.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const TFileOpResult r = UndoEntry(*it);
    if (r.Ok()) {
      ++outcome.Undone;
      outcome.Done.push_back(*it);
      continue;
    }
    outcome.Left.emplace_back(*it, r);
    // Inserting at the front restores the run's order: if entries 1 and 3 of three stay, kept is
    // first {3}, then {1, 3}. A deletion is reported in Left but not kept, as no later try could
    // succeed.
    if (it->Kind != TJournalKind::Delete) kept.insert(kept.begin(), *it);
  }
  // With nothing kept, this removes the journal.
  WriteJournal(fileName, kept);
  return outcome;
}
