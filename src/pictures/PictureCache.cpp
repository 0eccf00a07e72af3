/*
 * Keeps picture facts as rows of an SQLite table, keyed by device, inode, hash kind and version.
 * The constructor opens the file through TryOpen, and a failed step in later reads and writes ends
 * in Fail, which either begins a damaged file anew or closes the connection. A null Db is the one
 * sign that the cache is out of use, so it is tested before a statement is touched. Store gathers
 * rows in Pending and Flush writes them; Find reads the table alone, so it sees a stored row after
 * the next successful Flush.
 */
#include "pictures/PictureCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diverse/MakeFolders.h"
#include "diverse/PathParts.h"
#include "pictures/PerceptualHash.h"

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kOpenRetryMs = 20;
// Store flushes once this many rows wait, so at most 511 are pending between calls.
constexpr size_t kBatch = 512;
constexpr int kSchemaVersion = 1;

// WITHOUT ROWID keeps the rows in the primary key's own tree, so Find needs one lookup. The index
// on path serves the range query in Prune.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS pictures("
    " device INTEGER NOT NULL, inode INTEGER NOT NULL, kind INTEGER NOT NULL, version INTEGER NOT NULL,"
    " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, hash INTEGER NOT NULL, width INTEGER NOT NULL,"
    " height INTEGER NOT NULL, format INTEGER NOT NULL, error INTEGER NOT NULL, path BLOB NOT NULL,"
    " PRIMARY KEY(device, inode, kind, version)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS pictures_path ON pictures(path);";

int64_t NanosecondsOf(const TFileTime& t) { return t.Sec * 1'000'000'000 + t.Nsec; }

// Extended result codes carry the primary code in their low byte, so the mask catches the variants
// too: SQLITE_CORRUPT_INDEX is 779 = 3 * 256 + 11, and 11 is SQLITE_CORRUPT.
bool IsDamage(int code) { return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB; }
bool IsLock(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

// Owns one prepared statement. Finalizing null does nothing, so one that was not prepared needs no
// test.
struct TStatement {
  sqlite3_stmt* S = nullptr;
  ~TStatement() { sqlite3_finalize(S); }
  void Reset() {
    sqlite3_finalize(S);
    S = nullptr;
  }
};

struct TPending {
  TFileIdentity Identity;
  std::string Path;
  TPictureFacts Facts;
};

}  // namespace

// A relative XDG_CACHE_HOME is passed over and HOME tried next: HOME=/home/x gives
// /home/x/.cache/quillmere/pictures.sqlite. Both branches leave cache non-empty, which back()
// needs.
std::string DefaultPictureCacheFile() {
  std::string cache;
  if (const char* s = std::getenv("XDG_CACHE_HOME"); s && s[0] == '/') cache = s;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') cache = std::string(home) + "/.cache";
  else return {};
  if (cache.back() != '/') cache += '/';
  return cache + "quillmere/pictures.sqlite";
}

int64_t PictureCacheBytes(const std::string& file) {
  int64_t total = 0;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st;
    if (::stat((file + suffix).c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += st.st_size;
  }
  return total;
}

// A file that is not there counts as removed. The loop goes on after a failure, and the last errno
// is returned. The main file goes last, so a removal cut short does not leave a log without its
// database.
int RemovePictureCache(const std::string& file) {
  int error = 0;
  for (const char* suffix : {"-wal", "-shm", ""})
    if (::unlink((file + suffix).c_str()) != 0 && errno != ENOENT) error = errno;
  return error;
}

struct TPictureCache::TImpl {
  std::string File;
  TTroubleFunction Trouble;
  sqlite3* Db = nullptr;
  bool SetAsideOnce = false;
  TStatement Find, Store, Under, Remove;
  std::vector<TPending> Pending;

  ~TImpl() { Close(); }

  // Statements go before the connection they belong to. Everything is null afterwards, so Close
  // may be called again, and TryOpen can fill the same fields without leaking old handles.
  void Close() {
    Find.Reset();
    Store.Reset();
    Under.Reset();
    Remove.Reset();
    if (Db) sqlite3_close_v2(Db);
    Db = nullptr;
  }

  void Tell(TCacheTrouble trouble, const std::string& detail) {
    if (Trouble) Trouble(trouble, detail);
  }

  // Opens the file, sets it up and prepares the statements; the SQLite code
  // of the first step that failed.
  int TryOpen() {
    // NOFOLLOW refuses a path that is a symbolic link. Even a failed open can leave a handle in
    // Db, which is why callers Close before they try again.
    int rc = sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_extended_result_codes(Db, 1);
    sqlite3_busy_timeout(Db, kBusyTimeoutMs);
    // The mode is kept by the file; asking again is cheap.
    if ((rc = sqlite3_exec(Db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    // With a write-ahead log this spares a sync at each commit; a power cut may lose the latest
    // batches but does not damage the file.
    if ((rc = sqlite3_exec(Db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    // The schema is read and written under the write lock taken first: a
    // read lock that wants to become a write lock beside another instance's
    // would be refused at once, without waiting.
    if ((rc = sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    if ((rc = SetUpSchema()) != SQLITE_OK) {
      sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
      return rc;
    }
    if ((rc = sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    bool whole = true;
    rc = sqlite3_exec(Db, "PRAGMA quick_check(1)", [](void* flag, int columns, char** values, char**) {
      if (columns < 1 || !values[0] || std::strcmp(values[0], "ok") != 0) *static_cast<bool*>(flag) = false;
      return 0;
    }, &whole, nullptr);
    if (rc != SQLITE_OK) return rc;
    if (!whole) return SQLITE_CORRUPT;
    return Prepare();
  }

  int SetUpSchema() {
    int rc;
    if ((rc = sqlite3_exec(Db, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    // A later version of the program may have written entries of its own
    // kinds: they stay, never read by this one.
    const std::string version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    sqlite3_stmt* read = nullptr;
    if ((rc = sqlite3_prepare_v2(Db, "PRAGMA user_version", -1, &read, nullptr)) != SQLITE_OK) return rc;
    rc = sqlite3_step(read);
    const int stored = rc == SQLITE_ROW ? sqlite3_column_int(read, 0) : -1;
    sqlite3_finalize(read);
    if (rc != SQLITE_ROW) return rc;
    // A new database reads 0 and is stamped; a number already there is left as it is.
    if (stored == 0 && (rc = sqlite3_exec(Db, version.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    return SQLITE_OK;
  }

  int Prepare() {
    int rc;
    if ((rc = sqlite3_prepare_v2(Db,
                                 "SELECT size, mtime_ns, hash, width, height, format, error FROM pictures"
                                 " WHERE device=?1 AND inode=?2 AND kind=?3 AND version=?4",
                                 -1, &Find.S, nullptr)) != SQLITE_OK)
      return rc;
    if ((rc = sqlite3_prepare_v2(Db,
                                 "INSERT OR REPLACE INTO pictures(device, inode, kind, version, size, mtime_ns,"
                                 " hash, width, height, format, error, path)"
                                 " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                                 -1, &Store.S, nullptr)) != SQLITE_OK)
      return rc;
    if ((rc = sqlite3_prepare_v2(Db, "SELECT device, inode, path FROM pictures WHERE path >= ?1 AND path < ?2",
                                 -1, &Under.S, nullptr)) != SQLITE_OK)
      return rc;
    // Names neither kind nor version, so one run deletes all entries of the file.
    return sqlite3_prepare_v2(Db, "DELETE FROM pictures WHERE device=?1 AND inode=?2", -1, &Remove.S, nullptr);
  }

  // The damaged file and its log renamed out of the way.
  std::string SetAside() {
    // The connection must be gone before its files are renamed.
    Close();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".broken-%lld", static_cast<long long>(std::time(nullptr)));
    const std::string aside = File + stamp;
    if (::rename(File.c_str(), aside.c_str()) != 0) ::unlink(File.c_str());
    // The log takes the new name plus its own suffix, as in pictures.sqlite.broken-100-wal, so it
    // still pairs with the renamed database. A log left under the old name would lie beside the
    // new file. A missing one fails both calls, which is harmless.
    for (const char* suffix : {"-wal", "-shm"}) {
      const std::string log = File + suffix;
      if (::rename(log.c_str(), (aside + suffix).c_str()) != 0) ::unlink(log.c_str());
    }
    return aside;
  }

  void Open() {
    if (File.empty()) return;
    if (int e = MakeFolders(std::string(FolderOf(File)))) {
      Tell(TCacheTrouble::Unavailable, std::strerror(e));
      return;
    }
    // Switching a new file to WAL takes the whole file; beside another
    // instance doing the same, SQLite may answer "busy" at once rather than
    // wait, so a busy start is tried again within the busy timeout.
    int rc = TryOpen();
    // At most 5000 / 20 = 250 retries; waited counts the sleeps, not the time SQLite itself spends
    // waiting.
    for (int waited = 0; IsLock(rc) && waited < kBusyTimeoutMs; waited += kOpenRetryMs) {
      Close();
      ::usleep(kOpenRetryMs * 1000);
      rc = TryOpen();
    }
    if (rc == SQLITE_OK) return;
    Fail(rc);
  }

  // After a failed step: damage sets the file aside once and begins anew;
  // anything else leaves the cache unused for this search.
  void Fail(int rc) {
    // Copied now, because the text belongs to the connection, which is closed below.
    const std::string why = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(rc);
    if (IsDamage(rc) && !SetAsideOnce) {
      // Set before the new attempt and not cleared again, so a second damage closes the cache
      // instead of renaming files over and over.
      SetAsideOnce = true;
      Pending.clear();
      const std::string aside = SetAside();
      Tell(TCacheTrouble::SetAside, aside);
      const int again = TryOpen();
      if (again == SQLITE_OK) return;
      rc = again;
    }
    Close();
    Pending.clear();
    Tell(IsLock(rc) ? TCacheTrouble::Locked : TCacheTrouble::Unavailable, why);
  }

  void BindKey(sqlite3_stmt* s, const TFileIdentity& identity) {
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(identity.Device));
    sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(identity.Inode));
    sqlite3_bind_int(s, 3, kPictureHashKind);
    sqlite3_bind_int(s, 4, kPictureHashVersion);
  }

  // Pending is empty on return whatever happened: a batch that could not be written is dropped,
  // not tried again, and its pictures are simply hashed anew next time.
  void Flush() {
    if (!Db || Pending.empty()) {
      Pending.clear();
      return;
    }
    // Takes the write lock at the start, where the busy timeout applies. The loop stops at the
    // first row that fails, so a batch is written whole or not at all.
    int rc = sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < Pending.size(); ++i) {
      const TPending& p = Pending[i];
      sqlite3_stmt* s = Store.S;
      // A statement that has been stepped refuses new bindings until it is reset.
      sqlite3_reset(s);
      BindKey(s, p.Identity);
      sqlite3_bind_int64(s, 5, p.Identity.Size);
      sqlite3_bind_int64(s, 6, NanosecondsOf(p.Identity.MTime));
      // SQLite integers are signed, so a hash with its top bit set is stored as a negative number;
      // the cast in Find restores the same 64 bits.
      sqlite3_bind_int64(s, 7, static_cast<sqlite3_int64>(p.Facts.Hash));
      sqlite3_bind_int64(s, 8, p.Facts.Width);
      sqlite3_bind_int64(s, 9, p.Facts.Height);
      sqlite3_bind_int(s, 10, int(p.Facts.Format));
      sqlite3_bind_int(s, 11, int(p.Facts.Error));
      sqlite3_bind_blob(s, 12, p.Path.data(), int(p.Path.size()), SQLITE_TRANSIENT);
      rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
      sqlite3_reset(s);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
      Fail(rc);
    }
    Pending.clear();
  }
};

// Opening happens here, so trouble may be called before the constructor returns.
TPictureCache::TPictureCache(const std::string& file, TTroubleFunction trouble) : Impl_(std::make_unique<TImpl>()) {
  Impl_->File = file;
  Impl_->Trouble = std::move(trouble);
  Impl_->Open();
}

// Writes the last partial batch. A failure here still calls the trouble function, so whatever it
// refers to must outlive this object.
TPictureCache::~TPictureCache() { Flush(); }

bool TPictureCache::Usable() const { return Impl_->Db != nullptr; }

bool TPictureCache::Find(const TFileIdentity& identity, TPictureFacts& facts) {
  TImpl& c = *Impl_;
  if (!c.Db) return false;
  sqlite3_stmt* s = c.Find.S;
  sqlite3_reset(s);
  c.BindKey(s, identity);
  const int rc = sqlite3_step(s);
  bool found = false;
  if (rc == SQLITE_ROW) {
    const int format = sqlite3_column_int(s, 5), error = sqlite3_column_int(s, 6);
    const int64_t width = sqlite3_column_int64(s, 3), height = sqlite3_column_int64(s, 4);
    // Besides size and time, the values are checked against their ranges before they are cast to
    // enums and 32 bits, so a row with an unknown format or an oversized side counts as not found.
    found = sqlite3_column_int64(s, 0) == identity.Size && sqlite3_column_int64(s, 1) == NanosecondsOf(identity.MTime) &&
            format >= 0 && format <= int(TPictureFormat::Raw) && error >= 0 &&
            error <= int(TPictureError::Unsupported) && width >= 0 && width <= kMaxPictureSide && height >= 0 &&
            height <= kMaxPictureSide;
    if (found) {
      facts.Hash = static_cast<uint64_t>(sqlite3_column_int64(s, 2));
      facts.Width = uint32_t(width);
      facts.Height = uint32_t(height);
      facts.Format = TPictureFormat(format);
      facts.Error = TPictureError(error);
    }
  }
  // Also ends the read, which would otherwise keep an old view of the database open; it comes
  // before Fail, which may finalize the statement.
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) c.Fail(rc);
  return found;
}

void TPictureCache::Store(const TFileIdentity& identity, const std::string& path, const TPictureFacts& facts) {
  if (!Impl_->Db) return;
  Impl_->Pending.push_back({identity, path, facts});
  if (Impl_->Pending.size() >= kBatch) Impl_->Flush();
}

void TPictureCache::Flush() { Impl_->Flush(); }

void TPictureCache::Prune(const std::vector<std::string>& folders, const std::vector<TFileIdentity>& seen) {
  TImpl& c = *Impl_;
  // First, so that waiting rows are in the table to be judged. It may close the connection on
  // failure, hence the test after it.
  Flush();
  if (!c.Db) return;
  std::vector<std::pair<uint64_t, uint64_t>> seenKeys;
  seenKeys.reserve(seen.size());
  for (const TFileIdentity& id : seen) seenKeys.emplace_back(uint64_t(id.Device), uint64_t(id.Inode));
  // Sorted for the binary search below, which is done once per row.
  std::sort(seenKeys.begin(), seenKeys.end());
  std::vector<std::pair<int64_t, int64_t>> gone;
  for (const std::string& folder : folders) {
    if (folder.empty() || folder.back() != '/') continue;
    // Every path that starts with folder: from folder up to the same text
    // ending in the byte after '/'.
    std::string end = folder;
    // For "/a/b/" the end is "/a/b0": "/a/b/c.png" lies between them, "/a/bc.png" does not. Both
    // are bound as blobs, as the column is, so they compare byte by byte.
    end.back() = char('/' + 1);
    sqlite3_stmt* s = c.Under.S;
    sqlite3_reset(s);
    sqlite3_bind_blob(s, 1, folder.data(), int(folder.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, end.data(), int(end.size()), SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const int64_t device = sqlite3_column_int64(s, 0), inode = sqlite3_column_int64(s, 1);
      if (std::binary_search(seenKeys.begin(), seenKeys.end(), std::pair(uint64_t(device), uint64_t(inode))))
        continue;
      const void* blob = sqlite3_column_blob(s, 2);
      const std::string path(static_cast<const char*>(blob ? blob : ""), size_t(sqlite3_column_bytes(s, 2)));
      struct stat st;
      // A file the search did not see but that still stands at its path keeps its entry. One
      // replaced by another file has a different inode and goes.
      if (::lstat(path.c_str(), &st) == 0 && int64_t(st.st_dev) == device && int64_t(st.st_ino) == inode) continue;
      // Collected and deleted after the query, so the table does not change under the running
      // SELECT and the write lock is not held during the lstat calls. A file with several kinds or
      // versions may be listed twice; the second delete finds no row and still succeeds.
      gone.emplace_back(device, inode);
    }
    sqlite3_reset(s);
    // The loop ends on an error as well as at the last row. Nothing has been deleted at this
    // point, so returning leaves the entries as they were.
    if (rc != SQLITE_DONE) {
      c.Fail(rc);
      return;
    }
  }
  if (gone.empty()) return;
  int rc = sqlite3_exec(c.Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (size_t i = 0; rc == SQLITE_OK && i < gone.size(); ++i) {
    sqlite3_stmt* s = c.Remove.S;
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, gone[i].first);
    sqlite3_bind_int64(s, 2, gone[i].second);
    rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_reset(s);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(c.Db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_exec(c.Db, "ROLLBACK", nullptr, nullptr, nullptr);
    c.Fail(rc);
  }
}
