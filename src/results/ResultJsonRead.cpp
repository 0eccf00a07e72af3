// The result file reader: strict, keeping every integer exact (inode
// numbers use all 64 bits).
#include "results/ResultJson.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "diverse/JsonReader.h"

namespace {

// Bounds "nsec": the largest value accepted is one less, 999999999.
constexpr int64_t kNsPerSec = 1000000000;

using TProblem = EResultFileError::TProblem;

// The reader of the format itself, on top of the JSON reader.
class TResultReader {
 public:
  explicit TResultReader(std::string_view text) : Json_(text), TextSize_(text.size()) {}

  // A first pass: the text is JSON, a result file, of a version known here.
  void CheckKind() {
    // Text that is JSON but no object is still read to its end first, so that malformed text is
    // reported as Broken and only sound JSON as NotResult.
    if (Json_.Peek() != TJsonKind::Object) {
      Json_.Skip();
      Json_.End();
      NotResult();
    }
    bool haveFormat = false, haveVersion = false;
    TJsonNumber version;
    size_t versionAt = 0;
    std::string key, format;
    Json_.BeginObject();
    while (Json_.NextMember(key)) {
      if (key == "format" && Json_.Peek() == TJsonKind::String) {
        format = Json_.String();
        haveFormat = true;
      } else if (key == "version" && Json_.Peek() == TJsonKind::Number) {
        versionAt = Json_.ValueStart();
        version = Json_.Number();
        haveVersion = true;
      } else {
        // Everything else is passed over without judging it, also "format" or "version" of the
        // wrong JSON type. Such a member then counts as not given.
        Json_.Skip();
      }
    }
    Json_.End();
    // The format is judged before the version, so that some other program's JSON is called no
    // result file rather than one with a bad version.
    if (!haveFormat || format != kResultFormat) NotResult();
    // Refuses 0, -1 and 1.5 as well as a missing version, for which versionAt is still 0 and the
    // error points to the start of the text.
    if (!haveVersion || !version.Whole || version.Negative || version.Magnitude == 0)
      Json_.Fail("\"version\" must be a whole number from 1 up", versionAt);
    if (version.Magnitude > uint64_t(kResultFormatVersion))
      throw EResultFileError(TProblem::Newer,
                             "the file is of format version " + std::to_string(version.Magnitude) +
                                 "; this program reads up to version " + std::to_string(kResultFormatVersion) +
                                 ". A newer Quillmere wrote it.");
  }

  // Reads the text from its start, so it needs a reader on which CheckKind has not run. Commands
  // are checked against the files only at the end, because "commands" may stand before "groups".
  TSavedResult Read() {
    // A file's entry takes well over 100 bytes of text.
    Paths_.reserve(std::min<size_t>(TextSize_ / 128, size_t(1) << 24));
    TSavedResult result;
    bool haveSearch = false, haveGroups = false;
    // "format" and "version" are listed only so that giving them twice is refused; their values
    // were judged by CheckKind and are skipped here.
    Members("the result", {"format", "version", "program", "search", "groups", "commands"}, [&](std::string_view key) {
      if (key == "program") {
        result.Program = Json_.String();
      } else if (key == "search") {
        ReadSearch(result);
        haveSearch = true;
      } else if (key == "groups") {
        Items([&] { result.Groups.push_back(ReadGroup()); });
        haveGroups = true;
      } else if (key == "commands") {
        Items([&] {
          // The offset is taken before the command is read and kept at the same index as the
          // command, so that CheckCommands can still point to it after the reader has moved on.
          const size_t at = Json_.ValueStart();
          CommandsAt_.push_back(at);
          result.Commands.push_back(ReadCommand());
        });
      } else {
        Json_.Skip();
      }
    });
    Json_.End();
    if (!haveSearch) Json_.Fail("the result has no \"search\"", 0);
    if (!haveGroups) Json_.Fail("the result has no \"groups\"", 0);
    CheckCommands(result);
    return result;
  }

 private:
  [[noreturn]] void NotResult() {
    throw EResultFileError(TProblem::NotResult, std::string("the file is not a Quillmere result file (no \"format\": \"") +
                                                    kResultFormat + "\")");
  }

  // Calls each(key) for every member of an object, refusing a known name
  // given twice. Unknown names are left to each (which skips them).
  template <typename F>
  void Members(const char* what, std::initializer_list<std::string_view> known, F each) {
    // The callback must read or skip exactly one value, or the next NextMember would start in the
    // wrong place. Calls nest, as for a time inside a file; each has its own key and seen, so an
    // inner object does not disturb the outer one.
    const size_t at = Json_.ValueStart();
    if (Json_.Peek() != TJsonKind::Object) Json_.Fail(std::string(what) + " must be an object", at);
    Json_.BeginObject();
    uint32_t seen = 0;  // bit k: known name k was given
    std::string key;
    while (Json_.NextMember(key)) {
      const size_t valueAt = Json_.ValueStart();
      const auto it = std::find(known.begin(), known.end(), key);
      if (it != known.end()) {
        // One bit for each place in known, so a list may hold at most 32 names; the longest here,
        // a file's, has 10. A second "size" finds bit 1 already set and is refused.
        const uint32_t bit = 1u << (it - known.begin());
        if (seen & bit) Json_.Fail("\"" + key + "\" is given twice in " + what, valueAt);
        seen |= bit;
      }
      each(std::string_view(key));
    }
  }

  // Calls each for every item of an array, with the reader standing at that item. As with Members,
  // each must consume exactly that one value.
  template <typename F>
  void Items(F each) {
    const size_t at = Json_.ValueStart();
    if (Json_.Peek() != TJsonKind::Array) Json_.Fail("an array was expected", at);
    Json_.BeginArray();
    while (Json_.NextItem()) each();
  }

  int64_t Int64(const char* name, int64_t minimum, int64_t maximum) {
    const size_t at = Json_.ValueStart();
    const TJsonNumber n = Json_.Number();
    // Sign and magnitude come apart, and the negative range reaches one further:
    // 9223372036854775808 fits only with a minus sign.
    bool fits = n.Whole && n.Magnitude <= uint64_t(INT64_MAX) + (n.Negative ? 1 : 0);
    int64_t value = 0;
    if (fits) {
      // That lowest value is given as INT64_MIN directly, since its magnitude does not fit an
      // int64_t to be negated. Any other negative number is converted first: magnitude 5 becomes
      // -5.
      value = !n.Negative ? int64_t(n.Magnitude)
                          : (n.Magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(n.Magnitude));
      fits = value >= minimum && value <= maximum;
    }
    if (!fits)
      Json_.Fail("\"" + std::string(name) + "\" must be a whole number from " + std::to_string(minimum) + " to " +
                        std::to_string(maximum),
                    at);
    return value;
  }

  uint64_t UInt64(const char* name) {
    const size_t at = Json_.ValueStart();
    const TJsonNumber n = Json_.Number();
    // "-0" is taken as 0; any other negative number is refused. The magnitude already has 64 bits,
    // so device and inode numbers come through exact.
    if (!n.Whole || (n.Negative && n.Magnitude != 0))
      Json_.Fail("\"" + std::string(name) + "\" must be a whole number from 0 to 18446744073709551615", at);
    return n.Magnitude;
  }

  // A path: a string, or an array of byte values. Absolute, plain, without
  // NUL.
  std::string Path(const char* name) {
    const size_t at = Json_.ValueStart();
    std::string path = Bytes(name);
    if (path.empty() || path[0] != '/') Json_.Fail("\"" + std::string(name) + "\" must be an absolute path", at);
    if (const char* wrong = NotPlain(path)) BadPath(name, wrong, path, at);
    return path;
  }

  // Why an absolute path is not plain, or nullptr. A final "/" (a
  // folder's) is no empty part.
  static const char* NotPlain(std::string_view path) {
    // Must come before the final "/" is taken off. "/a//" would otherwise become "/a/", and the
    // loop would stop after "a" without seeing the empty part.
    if (path.ends_with("//")) return "has an empty part (\"//\")";
    // The root "/" keeps its only character; the loop then has nothing to look at and the path is
    // plain.
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    for (size_t start = 1; start < path.size();) {
      // Without a further "/", find gives npos and the part runs to the end. Parts are compared
      // whole: "/a/../b" is refused at its second part, while "/a/..b" is plain.
      const size_t end = std::min(path.find('/', start), path.size());
      const std::string_view part = path.substr(start, end - start);
      if (part.empty()) return "has an empty part (\"//\")";
      if (part == "." || part == "..") return "has a \".\" or \"..\" part";
      start = end + 1;
    }
    return nullptr;
  }

  // Fail builds the message as for any other error at this place. Its exception is caught at once
  // and thrown again as BadPath with the path, or ParseResultJson would report it as Broken.
  [[noreturn]] void BadPath(const char* name, const char* why, const std::string& path, size_t at) {
    try {
      Json_.Fail("\"" + std::string(name) + "\" " + why, at);
    } catch (const EJsonError& e) {
      throw EResultFileError(TProblem::BadPath, e.what(), path);
    }
  }

  // Bytes written as a path is: a string, or an array of byte values.
  // Without NUL.
  std::string Bytes(const char* name) {
    const size_t at = Json_.ValueStart();
    std::string path;
    if (Json_.Peek() == TJsonKind::String) {
      path = Json_.String();
    } else if (Json_.Peek() == TJsonKind::Array) {
      Json_.BeginArray();
      while (Json_.NextItem()) {
        const size_t byteAt = Json_.ValueStart();
        const TJsonNumber n = Json_.Number();
        if (!n.Whole || (n.Negative && n.Magnitude != 0) || n.Magnitude > 255)
          Json_.Fail("a byte of a path must be a whole number from 0 to 255", byteAt);
        // Each number is one raw byte, so [47, 97] gives "/a". Values from 128 up keep their bit
        // pattern whether or not char is signed.
        path += char(n.Magnitude);
      }
    } else {
      Json_.Fail("\"" + std::string(name) + "\" must be a string or an array of byte values", at);
    }
    // Checked for both forms, since a string can hold an escaped NUL and an array a 0. System
    // calls take a path only up to its first NUL and would act on a different file.
    if (path.find('\0') != std::string::npos) Json_.Fail("\"" + std::string(name) + "\" holds a NUL byte", at);
    return path;
  }

  TSavedTime Time(const char* name) {
    TSavedTime time;
    // Separate flags are needed because 0 is a valid value of both members and so cannot stand for
    // a missing one.
    bool haveSec = false, haveNsec = false;
    const size_t at = Json_.ValueStart();
    Members(name, {"sec", "nsec"}, [&](std::string_view key) {
      if (key == "sec") time.Sec = Int64("sec", INT64_MIN, INT64_MAX), haveSec = true;
      else if (key == "nsec") time.Nsec = Int64("nsec", 0, kNsPerSec - 1), haveNsec = true;
      else Json_.Skip();
    });
    if (!haveSec || !haveNsec) Json_.Fail("\"" + std::string(name) + "\" needs \"sec\" and \"nsec\"", at);
    return time;
  }

  // Only "folders" and "min_size" are required. A member that is not given leaves the default of
  // TSavedResult in place, such as Hidden being true.
  void ReadSearch(TSavedResult& result) {
    bool haveFolders = false, haveMinSize = false;
    const size_t at = Json_.ValueStart();
    Members("\"search\"", {"folders", "min_size", "unreadable", "max_size", "exclude", "one_file_system", "hidden"},
            [&](std::string_view key) {
      if (key == "folders") {
        Items([&] { result.Folders.push_back(Path("folders")); });
        haveFolders = true;
      } else if (key == "min_size") {
        result.MinSize = Int64("min_size", 0, INT64_MAX);
        haveMinSize = true;
      } else if (key == "max_size") {
        // A number below 0 is refused, so -1 in MaxSize can only come from null or from a missing
        // member.
        if (Json_.Peek() == TJsonKind::Null) Json_.Skip(), result.MaxSize = -1;
        else result.MaxSize = Int64("max_size", 0, INT64_MAX);
      } else if (key == "exclude") {
        // Read with Bytes, not Path: a pattern such as "*.tmp" is neither absolute nor bound to
        // the rules for path parts.
        Items([&] { result.Exclude.push_back(Bytes("exclude")); });
      } else if (key == "one_file_system") {
        result.OneFileSystem = Json_.Bool();
      } else if (key == "hidden") {
        result.Hidden = Json_.Bool();
      } else if (key == "unreadable") {
        Items([&] {
          TSavedUnreadable folder;
          bool havePath = false;
          const size_t itemAt = Json_.ValueStart();
          Members("an unreadable folder", {"path", "error"}, [&](std::string_view k) {
            if (k == "path") folder.Path = Path("path"), havePath = true;
            else if (k == "error") folder.Error = Json_.String();
            else Json_.Skip();
          });
          if (!havePath) Json_.Fail("an unreadable folder has no \"path\"", itemAt);
          result.Unreadable.push_back(std::move(folder));
        });
      } else {
        Json_.Skip();
      }
    });
    if (!haveFolders || !haveMinSize) Json_.Fail("\"search\" needs \"folders\" and \"min_size\"", at);
  }

  TSavedGroup ReadGroup() {
    TSavedGroup group;
    bool haveSize = false, haveFiles = false;
    std::vector<size_t> fileAt;
    const size_t at = Json_.ValueStart();
    size_t kindAt = at;
    Members("a group", {"size", "files", "kind"}, [&](std::string_view key) {
      if (key == "size") {
        group.Size = Int64("size", 0, kLargestResultSize);
        haveSize = true;
      } else if (key == "kind") {
        kindAt = Json_.ValueStart();
        const std::string kind = Json_.String();
        if (kind != "identical" && kind != "similar")
          Json_.Fail("a group's \"kind\" must be \"identical\" or \"similar\"", kindAt);
        group.Similar = kind == "similar";
      } else if (key == "files") {
        Items([&] {
          fileAt.push_back(Json_.ValueStart());
          group.Files.push_back(ReadFile());
        });
        haveFiles = true;
      } else {
        Json_.Skip();
      }
    });
    if (!haveSize || !haveFiles) Json_.Fail("a group needs \"size\" and \"files\"", at);
    if (group.Files.empty()) Json_.Fail("a group has no files", at);
    // The files are checked only after the whole group is read, because "size" and "kind" may
    // follow "files" in the text. fileAt holds each file's offset for the errors.
    for (size_t i = 0; i < group.Files.size(); ++i) {
      const TSavedFile& file = group.Files[i];
      if (group.Similar) {
        // ReadFile leaves Distance at -1 for a file without picture members, so this one test
        // tells whether all four were given.
        if (file.Distance < 0)
          Json_.Fail("a similar group's file needs \"distance\", \"width\", \"height\" and \"format\"", fileAt[i]);
        if (i == 0 && (file.Size != group.Size || file.Distance != 0))
          Json_.Fail("a similar group's first file has the group's \"size\" and \"distance\" 0", fileAt[i]);
      } else {
        if (file.Distance >= 0) Json_.Fail("only a similar group's files have picture members", fileAt[i]);
        if (file.Size != group.Size) Json_.Fail("a file's \"size\" differs from its group's", fileAt[i]);
      }
      // One map serves the whole result, so a path repeated in another group is refused too. The
      // views are taken only now that Files has stopped growing: growth would move the strings,
      // and a short string's characters lie inside the string itself.
      if (!Paths_.try_emplace(file.Path, false).second) Json_.Fail("a file is listed twice", fileAt[i]);
    }
    return group;
  }

  TSavedFile ReadFile() {
    TSavedFile file;
    // One bit for each required member, 1 to 32, together 63. A file without "inode" ends with 55
    // and is refused.
    unsigned have = 0;
    const size_t at = Json_.ValueStart();
    unsigned picture = 0;
    Members("a file", {"path", "size", "device", "inode", "mtime", "ctime", "distance", "width", "height", "format"},
            [&](std::string_view key) {
      if (key == "path") file.Path = Path("path"), have |= 1;
      else if (key == "distance") file.Distance = int(Int64("distance", 0, 64)), picture |= 1;
      else if (key == "width") file.Width = uint32_t(Int64("width", 1, 65535)), picture |= 2;
      else if (key == "height") file.Height = uint32_t(Int64("height", 1, 65535)), picture |= 4;
      else if (key == "format") file.Format = FormatName(), picture |= 8;
      else if (key == "size") file.Size = Int64("size", 0, kLargestResultSize), have |= 2;
      else if (key == "device") file.Device = UInt64("device"), have |= 4;
      else if (key == "inode") file.Inode = UInt64("inode"), have |= 8;
      else if (key == "mtime") file.MTime = Time("mtime"), have |= 16;
      else if (key == "ctime") file.CTime = Time("ctime"), have |= 32;
      else Json_.Skip();
    });
    if (have != 63) Json_.Fail("a file needs \"path\", \"size\", \"device\", \"inode\", \"mtime\" and \"ctime\"", at);
    // The four picture members have bits of their own, together 15, and come all or none: without
    // "height" the sum is 11. Whether they belong here depends on the group's kind, which
    // ReadGroup checks.
    if (picture != 0 && picture != 15)
      Json_.Fail("a picture needs \"distance\", \"width\", \"height\" and \"format\" together", at);
    if (picture == 0) file.Distance = -1;
    return file;
  }

  // A picture's format: 1 to 16 ASCII letters and digits.
  std::string FormatName() {
    const size_t at = Json_.ValueStart();
    std::string name = Json_.String();
    const bool plain = !name.empty() && name.size() <= 16 &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                         // The ranges are spelled out so that the answer does not depend on the
                         // locale. "JPEG" passes; an empty name or one with a blank does not.
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                       });
    if (!plain) Json_.Fail("\"format\" must be 1 to 16 letters and digits", at);
    return name;
  }

  TSavedCommand ReadCommand() {
    TSavedCommand command;
    bool haveKind = false, havePath = false, haveFolder = false;
    const size_t at = Json_.ValueStart();
    Members("a command", {"kind", "path", "folder", "failed"}, [&](std::string_view key) {
      if (key == "kind") {
        const size_t kindAt = Json_.ValueStart();
        const std::string kind = Json_.String();
        if (!KindOfSavedName(kind, command.Kind))
          Json_.Fail("\"kind\" must be \"delete\", \"move\", \"copy\", \"link\" or \"clone\"", kindAt);
        haveKind = true;
      } else if (key == "path") {
        command.Path = Path("path");
        havePath = true;
      } else if (key == "folder") {
        // A link or clone names the file it shares as its "folder".
        command.Folder = Path("folder");
        haveFolder = true;
      } else if (key == "failed") {
        command.Failed = Json_.Bool();
      } else {
        Json_.Skip();
      }
    });
    if (!haveKind || !havePath) Json_.Fail("a command needs \"kind\" and \"path\"", at);
    // True when exactly one side holds: a folder given with a delete, or none given with another
    // kind. It waits until all members are read, since "folder" may come before "kind".
    if (haveFolder != (command.Kind != TCommandKind::Delete))
      Json_.Fail(command.Kind == TCommandKind::Delete ? "a delete command has no \"folder\""
                                                         : "a move, copy, link or clone command needs a \"folder\"",
                    at);
    return command;
  }

  // Runs once groups and commands are both complete. Each command's path is looked up in Paths_,
  // whose flag turns true at the first command for a file, so a second one for the same path is
  // refused.
  void CheckCommands(const TSavedResult& result) {
    std::unordered_set<std::string_view> pictures;
    for (const TSavedGroup& group : result.Groups)
      if (group.Similar)
        for (const TSavedFile& file : group.Files) pictures.insert(file.Path);
    for (size_t i = 0; i < result.Commands.size(); ++i) {
      const TSavedCommand& command = result.Commands[i];
      // Deleting, moving or copying a picture is allowed. Linking or cloning would put one file's
      // content in place of another's, and similar pictures only look alike.
      if ((command.Kind == TCommandKind::Link || command.Kind == TCommandKind::Clone) && pictures.count(command.Path))
        Json_.Fail("a similar group's picture is never linked or cloned", CommandsAt_[i]);
      const auto file = Paths_.find(result.Commands[i].Path);
      if (file == Paths_.end()) Json_.Fail("a command names a file that is not in the result", CommandsAt_[i]);
      if (file->second) Json_.Fail("a file has more than one command", CommandsAt_[i]);
      file->second = true;
    }
  }

  TJsonReader Json_;
  size_t TextSize_;
  // Views of the files' paths, which stay where they are once their group
  // is read: moving a group moves its files' storage, not the files. With
  // each, whether a command names it yet.
  std::unordered_map<std::string_view, bool> Paths_;
  std::vector<size_t> CommandsAt_;
};

}  // namespace

TSavedResult ParseResultJson(std::string_view text) {
  try {
    // Each pass gets its own reader, as a reader only moves forward. The kind comes first because
    // a newer version's members might fail the strict reading and be reported as Broken instead of
    // Newer.
    TResultReader(text).CheckKind();
    return TResultReader(text).Read();
  } catch (const EJsonError& e) {
    throw EResultFileError(TProblem::Broken, e.what());
  }
}
