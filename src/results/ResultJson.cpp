// Result files as JSON: the writer, and a strict reader that keeps every
// integer exact (inode numbers use all 64 bits).
#include "results/ResultJson.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "diverse/PathText.h"

namespace {

constexpr int64_t kNsPerSec = 1000000000;

// ---------------------------------------------------------------- writing

void AppendNumber(std::string& out, int64_t value) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void AppendNumber(std::string& out, uint64_t value) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

void AppendUnicodeEscape(std::string& out, unsigned code) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
}

// Valid UTF-8 text as a JSON string. Besides what JSON requires, the C1
// controls, bidirectional controls and line separators are escaped too, so
// the file shows safely on a terminal and as one line per record.
void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    switch (b) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (b < 0x20 || b == 0x7F) {
      AppendUnicodeEscape(out, b);
    } else if (b == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080..U+009F
      AppendUnicodeEscape(out, next(1));
      i += 1;
    } else if (b == 0xD8 && next(1) == 0x9C) {  // U+061C
      AppendUnicodeEscape(out, 0x061C);
      i += 1;
    } else if (b == 0xE2 && ((next(1) == 0x80 && ((next(2) >= 0x8E && next(2) <= 0x8F) ||
                                                   (next(2) >= 0xA8 && next(2) <= 0xAE))) ||
                             (next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9))) {
      // U+200E, U+200F, U+2028..U+202E, U+2066..U+2069
      AppendUnicodeEscape(out, 0x2000u | ((next(1) & 0x3Fu) << 6) | (next(2) & 0x3Fu));
      i += 2;
    } else {
      out += char(b);
    }
  }
  out += '"';
}

// A path: a string when it is valid UTF-8, otherwise its byte values.
void AppendPath(std::string& out, std::string_view path) {
  if (IsValidUtf8(path)) return AppendString(out, path);
  out += '[';
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += ',';
    AppendNumber(out, uint64_t(static_cast<unsigned char>(path[i])));
  }
  out += ']';
}

// Text that is not a path (a message): shown escaped if it is not UTF-8.
void AppendText(std::string& out, std::string_view text) {
  if (IsValidUtf8(text)) AppendString(out, text);
  else AppendString(out, EscapePath(text, TBackslashes::Always));
}

void AppendTime(std::string& out, const TSavedTime& time) {
  out += "{\"sec\": ";
  AppendNumber(out, time.Sec);
  out += ", \"nsec\": ";
  AppendNumber(out, time.Nsec);
  out += '}';
}

const char* KindName(TCommandKind kind) {
  switch (kind) {
    case TCommandKind::Delete: return "delete";
    case TCommandKind::Move: return "move";
    case TCommandKind::Copy: return "copy";
    case TCommandKind::Link: return "link";
    case TCommandKind::Clone: return "clone";
  }
  return "delete";
}

// ---------------------------------------------------------------- reading

using TProblem = EResultFileError::TProblem;

struct TNumber {
  bool Negative = false;
  bool Whole = false;  // no fraction or exponent, and the magnitude fits 64 bits
  uint64_t Magnitude = 0;
};

enum class TKind { Object, Array, String, Number, Bool, Null };

// A pull parser over JSON text (RFC 8259): the caller asks for what it
// expects next; anything else throws EResultFileError with line and column.
class TJsonReader {
 public:
  explicit TJsonReader(std::string_view text) : Text_(text) {
    if (Text_.substr(0, 3) == "\xEF\xBB\xBF") Pos_ = 3;  // a byte order mark
  }

  [[noreturn]] void Fail(TProblem problem, const std::string& what, size_t at) const {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < Text_.size(); ++i) {
      if (Text_[i] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(Text_[i]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    throw EResultFileError(problem, "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
  }
  [[noreturn]] void Syntax(const std::string& what) const { Fail(TProblem::Broken, "not valid JSON: " + what, Pos_); }
  // A well-formed value that the format does not allow, at offset at.
  [[noreturn]] void Invalid(const std::string& what, size_t at) const { Fail(TProblem::Broken, what, at); }

  // Offset of the next value (after blanks).
  size_t ValueStart() {
    SkipBlanks();
    return Pos_;
  }

  TKind Peek() {
    SkipBlanks();
    if (Pos_ >= Text_.size()) Syntax("the text ends where a value should be");
    switch (Text_[Pos_]) {
      case '{': return TKind::Object;
      case '[': return TKind::Array;
      case '"': return TKind::String;
      case 't': case 'f': return TKind::Bool;
      case 'n': return TKind::Null;
      default:
        if (Text_[Pos_] == '-' || (Text_[Pos_] >= '0' && Text_[Pos_] <= '9')) return TKind::Number;
        Syntax("unexpected " + Shown(Pos_));
    }
  }

  void BeginObject() { Expect('{', "an object"); First_ = true; }
  void BeginArray() { Expect('[', "an array"); First_ = true; }

  // The next member's name, or false at the end of the object.
  bool NextMember(std::string& key) {
    if (!NextEntry('}')) return false;
    SkipBlanks();
    if (Pos_ >= Text_.size() || Text_[Pos_] != '"') Syntax("a member name in quotes was expected, not " + Shown(Pos_));
    key.clear();
    ReadString(&key);
    SkipBlanks();
    if (Pos_ >= Text_.size() || Text_[Pos_] != ':') Syntax("\":\" was expected after a member name");
    ++Pos_;
    return true;
  }
  // Whether another item follows in the array.
  bool NextItem() { return NextEntry(']'); }

  std::string String() {
    if (Peek() != TKind::String) Invalid("a string was expected", Pos_);
    std::string out;
    ReadString(&out);
    return out;
  }

  bool Bool() {
    if (Peek() != TKind::Bool) Invalid("true or false was expected", Pos_);
    if (Literal("true")) return true;
    if (Literal("false")) return false;
    Syntax("unexpected " + Shown(Pos_));
  }

  TNumber Number() {
    if (Peek() != TKind::Number) Invalid("a number was expected", Pos_);
    TNumber n;
    if (Text_[Pos_] == '-') {
      n.Negative = true;
      ++Pos_;
    }
    const size_t digits = Pos_;
    bool overflow = false;
    while (Pos_ < Text_.size() && Text_[Pos_] >= '0' && Text_[Pos_] <= '9') {
      const unsigned d = unsigned(Text_[Pos_] - '0');
      if (n.Magnitude > (UINT64_MAX - d) / 10) overflow = true;
      else n.Magnitude = n.Magnitude * 10 + d;
      ++Pos_;
    }
    if (Pos_ == digits) Syntax("a digit was expected");
    if (Text_[digits] == '0' && Pos_ - digits > 1) Syntax("a number may not begin with 0");
    bool whole = !overflow;
    if (Pos_ < Text_.size() && Text_[Pos_] == '.') {
      ++Pos_;
      if (!Digits()) Syntax("a digit was expected after \".\"");
      whole = false;
    }
    if (Pos_ < Text_.size() && (Text_[Pos_] == 'e' || Text_[Pos_] == 'E')) {
      ++Pos_;
      if (Pos_ < Text_.size() && (Text_[Pos_] == '+' || Text_[Pos_] == '-')) ++Pos_;
      if (!Digits()) Syntax("a digit was expected in the exponent");
      whole = false;
    }
    n.Whole = whole;
    return n;
  }

  // Passes over one value of any kind.
  void Skip(int depth = 0) {
    if (depth > kMaxDepth) Syntax("values nested more than " + std::to_string(kMaxDepth) + " deep");
    std::string key;
    switch (Peek()) {
      case TKind::Object:
        BeginObject();
        while (NextMember(key)) Skip(depth + 1);
        break;
      case TKind::Array:
        BeginArray();
        while (NextItem()) Skip(depth + 1);
        break;
      case TKind::String: ReadString(nullptr); break;
      case TKind::Number: Number(); break;
      case TKind::Bool: Bool(); break;
      case TKind::Null:
        if (!Literal("null")) Syntax("unexpected " + Shown(Pos_));
        break;
    }
  }

  // Only blanks may follow.
  void End() {
    SkipBlanks();
    if (Pos_ != Text_.size()) Syntax("unexpected " + Shown(Pos_) + " after the end of the value");
  }

 private:
  static constexpr int kMaxDepth = 200;

  void SkipBlanks() {
    while (Pos_ < Text_.size() &&
           (Text_[Pos_] == ' ' || Text_[Pos_] == '\t' || Text_[Pos_] == '\n' || Text_[Pos_] == '\r'))
      ++Pos_;
  }

  std::string Shown(size_t at) const {
    if (at >= Text_.size()) return "end of the text";
    const auto c = static_cast<unsigned char>(Text_[at]);
    if (c >= 0x21 && c < 0x7F) return std::string("\"") + char(c) + "\"";
    return "byte " + std::to_string(c);
  }

  void Expect(char c, const char* what) {
    SkipBlanks();
    if (Pos_ >= Text_.size() || Text_[Pos_] != c) Invalid(std::string(what) + " was expected", Pos_);
    ++Pos_;
  }

  // After '{' or '[' (First_ set) or an entry: true if another entry follows.
  bool NextEntry(char close) {
    SkipBlanks();
    if (Pos_ >= Text_.size()) Syntax("the text ends inside an " + std::string(close == '}' ? "object" : "array"));
    if (Text_[Pos_] == close) {
      ++Pos_;
      First_ = false;
      return false;
    }
    if (!First_) {
      if (Text_[Pos_] != ',') Syntax("\",\" or \"" + std::string(1, close) + "\" was expected, not " + Shown(Pos_));
      ++Pos_;
      SkipBlanks();
      if (Pos_ < Text_.size() && Text_[Pos_] == close) Syntax("a value was expected after \",\"");
    }
    First_ = false;
    return true;
  }

  bool Literal(std::string_view word) {
    if (Text_.substr(Pos_, word.size()) != word) return false;
    Pos_ += word.size();
    return true;
  }

  bool Digits() {
    const size_t start = Pos_;
    while (Pos_ < Text_.size() && Text_[Pos_] >= '0' && Text_[Pos_] <= '9') ++Pos_;
    return Pos_ > start;
  }

  unsigned Hex4() {
    if (Pos_ + 4 > Text_.size()) Syntax("four hex digits were expected after \"\\u\"");
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = Text_[Pos_++];
      unsigned d;
      if (c >= '0' && c <= '9') d = unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
      else Syntax("four hex digits were expected after \"\\u\"");
      value = value * 16 + d;
    }
    return value;
  }

  static void AppendUtf8(std::string* to, char32_t c) {
    if (!to) return;
    std::string& out = *to;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }

  // At the opening quote. Appends the string's bytes to out, or only
  // checks them when out is null.
  void ReadString(std::string* out) {
    ++Pos_;
    for (;;) {
      // Plain bytes up to the next quote, backslash or control character.
      const size_t start = Pos_;
      unsigned seen = 0;  // every byte or'ed: below 0x80 means ASCII only
      while (Pos_ < Text_.size()) {
        const auto c = static_cast<unsigned char>(Text_[Pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        seen |= c;
        ++Pos_;
      }
      const std::string_view plain = Text_.substr(start, Pos_ - start);
      if (seen >= 0x80 && !IsValidUtf8(plain)) {
        Pos_ = start;
        Syntax("a string holds bytes that are not UTF-8");
      }
      if (out) out->append(plain);
      if (Pos_ >= Text_.size()) Syntax("the text ends inside a string");
      const char c = Text_[Pos_];
      if (c == '"') {
        ++Pos_;
        return;
      }
      if (c != '\\') Syntax("a control character inside a string must be written as an escape");
      if (++Pos_ >= Text_.size()) Syntax("the text ends inside a string");
      char escaped = 0;
      switch (Text_[Pos_++]) {
        case '"': escaped = '"'; break;
        case '\\': escaped = '\\'; break;
        case '/': escaped = '/'; break;
        case 'b': escaped = '\b'; break;
        case 'f': escaped = '\f'; break;
        case 'n': escaped = '\n'; break;
        case 'r': escaped = '\r'; break;
        case 't': escaped = '\t'; break;
        case 'u': {
          char32_t code = Hex4();
          if (code >= 0xDC00 && code <= 0xDFFF) Syntax("\"\\u\" escape of a lone low surrogate");
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (Text_.substr(Pos_, 2) != "\\u") Syntax("\"\\u\" escape of a lone high surrogate");
            Pos_ += 2;
            const char32_t low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Syntax("\"\\u\" escape of a lone high surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          --Pos_;
          Syntax("unknown escape \"\\" + std::string(1, Text_[Pos_]) + "\"");
      }
      if (escaped && out) *out += escaped;
    }
  }

  std::string_view Text_;
  size_t Pos_ = 0;
  bool First_ = false;
};

// The reader of the format itself, on top of the JSON reader.
class TResultReader {
 public:
  explicit TResultReader(std::string_view text) : Json_(text), TextSize_(text.size()) {}

  // A first pass: the text is JSON, a result file, of a version known here.
  void CheckKind() {
    if (Json_.Peek() != TKind::Object) {
      Json_.Skip();
      Json_.End();
      NotResult();
    }
    bool haveFormat = false, haveVersion = false;
    TNumber version;
    size_t versionAt = 0;
    std::string key, format;
    Json_.BeginObject();
    while (Json_.NextMember(key)) {
      if (key == "format" && Json_.Peek() == TKind::String) {
        format = Json_.String();
        haveFormat = true;
      } else if (key == "version" && Json_.Peek() == TKind::Number) {
        versionAt = Json_.ValueStart();
        version = Json_.Number();
        haveVersion = true;
      } else {
        Json_.Skip();
      }
    }
    Json_.End();
    if (!haveFormat || format != kResultFormat) NotResult();
    if (!haveVersion || !version.Whole || version.Negative || version.Magnitude == 0)
      Json_.Invalid("\"version\" must be a whole number from 1 up", versionAt);
    if (version.Magnitude > uint64_t(kResultFormatVersion))
      throw EResultFileError(TProblem::Newer,
                             "the file is of format version " + std::to_string(version.Magnitude) +
                                 "; this program reads up to version " + std::to_string(kResultFormatVersion) +
                                 ". A newer Quillmere wrote it.");
  }

  TSavedResult Read() {
    // A file's entry takes well over 100 bytes of text.
    Paths_.reserve(std::min<size_t>(TextSize_ / 128, size_t(1) << 24));
    TSavedResult result;
    bool haveSearch = false, haveGroups = false;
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
          const size_t at = Json_.ValueStart();
          CommandsAt_.push_back(at);
          result.Commands.push_back(ReadCommand());
        });
      } else {
        Json_.Skip();
      }
    });
    Json_.End();
    if (!haveSearch) Json_.Invalid("the result has no \"search\"", 0);
    if (!haveGroups) Json_.Invalid("the result has no \"groups\"", 0);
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
    const size_t at = Json_.ValueStart();
    if (Json_.Peek() != TKind::Object) Json_.Invalid(std::string(what) + " must be an object", at);
    Json_.BeginObject();
    uint32_t seen = 0;  // bit k: known name k was given
    std::string key;
    while (Json_.NextMember(key)) {
      const size_t valueAt = Json_.ValueStart();
      const auto it = std::find(known.begin(), known.end(), key);
      if (it != known.end()) {
        const uint32_t bit = 1u << (it - known.begin());
        if (seen & bit) Json_.Invalid("\"" + key + "\" is given twice in " + what, valueAt);
        seen |= bit;
      }
      each(std::string_view(key));
    }
  }

  template <typename F>
  void Items(F each) {
    const size_t at = Json_.ValueStart();
    if (Json_.Peek() != TKind::Array) Json_.Invalid("an array was expected", at);
    Json_.BeginArray();
    while (Json_.NextItem()) each();
  }

  int64_t Int64(const char* name, int64_t minimum, int64_t maximum) {
    const size_t at = Json_.ValueStart();
    const TNumber n = Json_.Number();
    bool fits = n.Whole && n.Magnitude <= uint64_t(INT64_MAX) + (n.Negative ? 1 : 0);
    int64_t value = 0;
    if (fits) {
      value = !n.Negative ? int64_t(n.Magnitude)
                          : (n.Magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(n.Magnitude));
      fits = value >= minimum && value <= maximum;
    }
    if (!fits)
      Json_.Invalid("\"" + std::string(name) + "\" must be a whole number from " + std::to_string(minimum) + " to " +
                        std::to_string(maximum),
                    at);
    return value;
  }

  uint64_t UInt64(const char* name) {
    const size_t at = Json_.ValueStart();
    const TNumber n = Json_.Number();
    if (!n.Whole || (n.Negative && n.Magnitude != 0))
      Json_.Invalid("\"" + std::string(name) + "\" must be a whole number from 0 to 18446744073709551615", at);
    return n.Magnitude;
  }

  // A path: a string, or an array of byte values. Absolute, plain, without
  // NUL.
  std::string Path(const char* name) {
    const size_t at = Json_.ValueStart();
    std::string path = Bytes(name);
    if (path.empty() || path[0] != '/') Json_.Invalid("\"" + std::string(name) + "\" must be an absolute path", at);
    if (const char* wrong = NotPlain(path)) BadPath(name, wrong, path, at);
    return path;
  }

  // Why an absolute path is not plain, or nullptr. A final "/" (a
  // folder's) is no empty part.
  static const char* NotPlain(std::string_view path) {
    if (path.ends_with("//")) return "has an empty part (\"//\")";
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    for (size_t start = 1; start < path.size();) {
      const size_t end = std::min(path.find('/', start), path.size());
      const std::string_view part = path.substr(start, end - start);
      if (part.empty()) return "has an empty part (\"//\")";
      if (part == "." || part == "..") return "has a \".\" or \"..\" part";
      start = end + 1;
    }
    return nullptr;
  }

  [[noreturn]] void BadPath(const char* name, const char* why, const std::string& path, size_t at) {
    try {
      Json_.Invalid("\"" + std::string(name) + "\" " + why, at);
    } catch (const EResultFileError& e) {
      throw EResultFileError(TProblem::BadPath, e.what(), path);
    }
  }

  // Bytes written as a path is: a string, or an array of byte values.
  // Without NUL.
  std::string Bytes(const char* name) {
    const size_t at = Json_.ValueStart();
    std::string path;
    if (Json_.Peek() == TKind::String) {
      path = Json_.String();
    } else if (Json_.Peek() == TKind::Array) {
      Json_.BeginArray();
      while (Json_.NextItem()) {
        const size_t byteAt = Json_.ValueStart();
        const TNumber n = Json_.Number();
        if (!n.Whole || (n.Negative && n.Magnitude != 0) || n.Magnitude > 255)
          Json_.Invalid("a byte of a path must be a whole number from 0 to 255", byteAt);
        path += char(n.Magnitude);
      }
    } else {
      Json_.Invalid("\"" + std::string(name) + "\" must be a string or an array of byte values", at);
    }
    if (path.find('\0') != std::string::npos) Json_.Invalid("\"" + std::string(name) + "\" holds a NUL byte", at);
    return path;
  }

  TSavedTime Time(const char* name) {
    TSavedTime time;
    bool haveSec = false, haveNsec = false;
    const size_t at = Json_.ValueStart();
    Members(name, {"sec", "nsec"}, [&](std::string_view key) {
      if (key == "sec") time.Sec = Int64("sec", INT64_MIN, INT64_MAX), haveSec = true;
      else if (key == "nsec") time.Nsec = Int64("nsec", 0, kNsPerSec - 1), haveNsec = true;
      else Json_.Skip();
    });
    if (!haveSec || !haveNsec) Json_.Invalid("\"" + std::string(name) + "\" needs \"sec\" and \"nsec\"", at);
    return time;
  }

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
        if (Json_.Peek() == TKind::Null) Json_.Skip(), result.MaxSize = -1;
        else result.MaxSize = Int64("max_size", 0, INT64_MAX);
      } else if (key == "exclude") {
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
          if (!havePath) Json_.Invalid("an unreadable folder has no \"path\"", itemAt);
          result.Unreadable.push_back(std::move(folder));
        });
      } else {
        Json_.Skip();
      }
    });
    if (!haveFolders || !haveMinSize) Json_.Invalid("\"search\" needs \"folders\" and \"min_size\"", at);
  }

  TSavedGroup ReadGroup() {
    TSavedGroup group;
    bool haveSize = false, haveFiles = false;
    std::vector<size_t> fileAt;
    const size_t at = Json_.ValueStart();
    Members("a group", {"size", "files"}, [&](std::string_view key) {
      if (key == "size") {
        group.Size = Int64("size", 0, kLargestResultSize);
        haveSize = true;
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
    if (!haveSize || !haveFiles) Json_.Invalid("a group needs \"size\" and \"files\"", at);
    if (group.Files.empty()) Json_.Invalid("a group has no files", at);
    for (size_t i = 0; i < group.Files.size(); ++i) {
      const TSavedFile& file = group.Files[i];
      if (file.Size != group.Size) Json_.Invalid("a file's \"size\" differs from its group's", fileAt[i]);
      if (!Paths_.try_emplace(file.Path, false).second) Json_.Invalid("a file is listed twice", fileAt[i]);
    }
    return group;
  }

  TSavedFile ReadFile() {
    TSavedFile file;
    unsigned have = 0;
    const size_t at = Json_.ValueStart();
    Members("a file", {"path", "size", "device", "inode", "mtime", "ctime"}, [&](std::string_view key) {
      if (key == "path") file.Path = Path("path"), have |= 1;
      else if (key == "size") file.Size = Int64("size", 0, kLargestResultSize), have |= 2;
      else if (key == "device") file.Device = UInt64("device"), have |= 4;
      else if (key == "inode") file.Inode = UInt64("inode"), have |= 8;
      else if (key == "mtime") file.MTime = Time("mtime"), have |= 16;
      else if (key == "ctime") file.CTime = Time("ctime"), have |= 32;
      else Json_.Skip();
    });
    if (have != 63) Json_.Invalid("a file needs \"path\", \"size\", \"device\", \"inode\", \"mtime\" and \"ctime\"", at);
    return file;
  }

  TSavedCommand ReadCommand() {
    TSavedCommand command;
    bool haveKind = false, havePath = false, haveFolder = false;
    const size_t at = Json_.ValueStart();
    Members("a command", {"kind", "path", "folder", "failed"}, [&](std::string_view key) {
      if (key == "kind") {
        const size_t kindAt = Json_.ValueStart();
        const std::string kind = Json_.String();
        if (kind == "delete") command.Kind = TCommandKind::Delete;
        else if (kind == "move") command.Kind = TCommandKind::Move;
        else if (kind == "copy") command.Kind = TCommandKind::Copy;
        // A link or clone names the file it shares as its "folder".
        else if (kind == "link") command.Kind = TCommandKind::Link;
        else if (kind == "clone") command.Kind = TCommandKind::Clone;
        else Json_.Invalid("\"kind\" must be \"delete\", \"move\", \"copy\", \"link\" or \"clone\"", kindAt);
        haveKind = true;
      } else if (key == "path") {
        command.Path = Path("path");
        havePath = true;
      } else if (key == "folder") {
        command.Folder = Path("folder");
        haveFolder = true;
      } else if (key == "failed") {
        command.Failed = Json_.Bool();
      } else {
        Json_.Skip();
      }
    });
    if (!haveKind || !havePath) Json_.Invalid("a command needs \"kind\" and \"path\"", at);
    if (haveFolder != (command.Kind != TCommandKind::Delete))
      Json_.Invalid(command.Kind == TCommandKind::Delete ? "a delete command has no \"folder\""
                                                         : "a move, copy, link or clone command needs a \"folder\"",
                    at);
    return command;
  }

  void CheckCommands(const TSavedResult& result) {
    for (size_t i = 0; i < result.Commands.size(); ++i) {
      const auto file = Paths_.find(result.Commands[i].Path);
      if (file == Paths_.end()) Json_.Invalid("a command names a file that is not in the result", CommandsAt_[i]);
      if (file->second) Json_.Invalid("a file has more than one command", CommandsAt_[i]);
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

std::string PlainPathText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      if (out.empty() || out.back() != '/') out += '/';
      ++i;
      // "./" or a final "." after a slash says nothing more.
      while (i < path.size() && path[i] == '.' && (i + 1 == path.size() || path[i + 1] == '/')) ++i;
      continue;
    }
    out += path[i++];
  }
  return out;
}

TSavedFile SavedFileOf(std::string path, const TFileIdentity& identity) {
  TSavedFile file;
  file.Path = std::move(path);
  file.Size = identity.Size;
  file.Device = uint64_t(identity.Device);
  file.Inode = uint64_t(identity.Inode);
  file.MTime = {identity.MTime.Sec, identity.MTime.Nsec};
  file.CTime = {identity.CTime.Sec, identity.CTime.Nsec};
  return file;
}

TFileIdentity SavedIdentity(const TSavedFile& file) {
  TFileIdentity identity;
  identity.Device = dev_t(file.Device);
  identity.Inode = ino_t(file.Inode);
  identity.Size = file.Size;
  identity.MTime = {file.MTime.Sec, int32_t(file.MTime.Nsec)};  // 0..999999999
  identity.CTime = {file.CTime.Sec, int32_t(file.CTime.Nsec)};
  return identity;
}

void TResultJsonWriter::Begin(const TSavedResult& result) {
  Out_ += "{\n  \"format\": ";
  AppendString(Out_, kResultFormat);
  Out_ += ",\n  \"version\": ";
  AppendNumber(Out_, kResultFormatVersion);
  Out_ += ",\n  \"program\": ";
  AppendText(Out_, result.Program);
  Out_ += ",\n  \"search\": {\n    \"folders\": [";
  for (size_t i = 0; i < result.Folders.size(); ++i) {
    if (i) Out_ += ", ";
    AppendPath(Out_, result.Folders[i]);
  }
  Out_ += "],\n    \"min_size\": ";
  AppendNumber(Out_, result.MinSize);
  Out_ += ",\n    \"max_size\": ";
  if (result.MaxSize < 0) Out_ += "null";
  else AppendNumber(Out_, result.MaxSize);
  Out_ += ",\n    \"exclude\": [";
  for (size_t i = 0; i < result.Exclude.size(); ++i) {
    if (i) Out_ += ", ";
    AppendPath(Out_, result.Exclude[i]);
  }
  Out_ += "],\n    \"one_file_system\": ";
  Out_ += result.OneFileSystem ? "true" : "false";
  Out_ += ",\n    \"hidden\": ";
  Out_ += result.Hidden ? "true" : "false";
  Out_ += ",\n    \"unreadable\": [";
  for (size_t i = 0; i < result.Unreadable.size(); ++i) {
    Out_ += i ? ",\n      {\"path\": " : "\n      {\"path\": ";
    AppendPath(Out_, result.Unreadable[i].Path);
    Out_ += ", \"error\": ";
    AppendText(Out_, result.Unreadable[i].Error);
    Out_ += '}';
  }
  Out_ += result.Unreadable.empty() ? "]\n  },\n  \"groups\": [" : "\n    ]\n  },\n  \"groups\": [";
}

void TResultJsonWriter::BeginGroup(int64_t size) {
  Out_ += FirstGroup_ ? "\n    {\"size\": " : ",\n    {\"size\": ";
  FirstGroup_ = false;
  AppendNumber(Out_, size);
  Out_ += ", \"files\": [";
  FirstFile_ = true;
}

void TResultJsonWriter::File(const TSavedFile& file) {
  Out_ += FirstFile_ ? "\n      {\"path\": " : ",\n      {\"path\": ";
  FirstFile_ = false;
  AppendPath(Out_, file.Path);
  Out_ += ", \"size\": ";
  AppendNumber(Out_, file.Size);
  Out_ += ", \"device\": ";
  AppendNumber(Out_, file.Device);
  Out_ += ", \"inode\": ";
  AppendNumber(Out_, file.Inode);
  Out_ += ", \"mtime\": ";
  AppendTime(Out_, file.MTime);
  Out_ += ", \"ctime\": ";
  AppendTime(Out_, file.CTime);
  Out_ += '}';
}

void TResultJsonWriter::EndGroup() { Out_ += FirstFile_ ? "]}" : "\n    ]}"; }

void TResultJsonWriter::CloseGroups() {
  if (GroupsClosed_) return;
  GroupsClosed_ = true;
  Out_ += FirstGroup_ ? "],\n  \"commands\": [" : "\n  ],\n  \"commands\": [";
}

void TResultJsonWriter::Command(const TSavedCommand& command) {
  CloseGroups();
  Out_ += FirstCommand_ ? "\n    {\"kind\": \"" : ",\n    {\"kind\": \"";
  FirstCommand_ = false;
  Out_ += KindName(command.Kind);
  Out_ += "\", \"path\": ";
  AppendPath(Out_, command.Path);
  if (command.Kind != TCommandKind::Delete) {
    Out_ += ", \"folder\": ";
    AppendPath(Out_, command.Folder);
  }
  Out_ += command.Failed ? ", \"failed\": true}" : ", \"failed\": false}";
}

void TResultJsonWriter::End() {
  CloseGroups();
  Out_ += FirstCommand_ ? "]\n}\n" : "\n  ]\n}\n";
}

std::string ResultJson(const TSavedResult& result) {
  std::string out;
  TResultJsonWriter writer(out);
  writer.Begin(result);
  for (const TSavedGroup& group : result.Groups) {
    writer.BeginGroup(group.Size);
    for (const TSavedFile& file : group.Files) writer.File(file);
    writer.EndGroup();
  }
  for (const TSavedCommand& command : result.Commands) writer.Command(command);
  writer.End();
  return out;
}

TSavedResult ParseResultJson(std::string_view text) {
  TResultReader(text).CheckKind();
  return TResultReader(text).Read();
}
