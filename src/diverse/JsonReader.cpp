/*
 * Reads JSON front to back in one pass, without building a tree. The caller pulls values in
 * document order: after BeginObject or BeginArray it calls NextMember or NextItem until that
 * returns false, and must read or Skip each entry's value before asking for the next. All reads
 * advance one shared cursor, Pos_, while First_ tells NextEntry whether a comma is due. Peek moves
 * past blanks only, so it can choose the reading method. Errors leave as EJsonError with a line
 * and column, and End checks that nothing but blanks follows.
 */
#include "diverse/JsonReader.h"

#include "diverse/PathText.h"

namespace {

// A null target means the string is only being checked. The lead byte carries the length and top
// bits, each later byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string* to, char32_t c) {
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

}  // namespace

TJsonReader::TJsonReader(std::string_view text) : Text_(text) {
  // A byte order mark is not a JSON blank, so it is stepped over here or the first Peek would
  // refuse it.
  if (Text_.substr(0, 3) == "\xEF\xBB\xBF") Pos_ = 3;
}

void TJsonReader::Fail(const std::string& what, size_t at) const {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < at && i < Text_.size(); ++i) {
    if (Text_[i] == '\n') {
      ++line;
      // Columns count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are passed over,
      // so a two-byte letter moves the column by one.
      column = 1;
    } else if ((static_cast<unsigned char>(Text_[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  throw EJsonError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
}

void TJsonReader::Syntax(const std::string& what) const { Fail("not valid JSON: " + what, Pos_); }

// Blanks go first, so the offset is that of the value's first byte, in the form Fail takes.
size_t TJsonReader::ValueStart() {
  SkipBlanks();
  return Pos_;
}

TJsonKind TJsonReader::Peek() {
  SkipBlanks();
  if (Pos_ >= Text_.size()) Syntax("the text ends where a value should be");
  switch (Text_[Pos_]) {
    case '{': return TJsonKind::Object;
    case '[': return TJsonKind::Array;
    case '"': return TJsonKind::String;
    case 't': case 'f': return TJsonKind::Bool;
    case 'n': return TJsonKind::Null;
    default:
      // The first character alone decides the kind; whether the rest of the value is well formed
      // shows only when it is read.
      if (Text_[Pos_] == '-' || (Text_[Pos_] >= '0' && Text_[Pos_] <= '9')) return TJsonKind::Number;
      Syntax("unexpected " + Shown(Pos_));
  }
}

void TJsonReader::BeginObject() {
  Expect('{', "an object");
  First_ = true;
}

void TJsonReader::BeginArray() {
  Expect('[', "an array");
  First_ = true;
}

bool TJsonReader::NextMember(std::string& key) {
  if (!NextEntry('}')) return false;
  SkipBlanks();
  if (Pos_ >= Text_.size() || Text_[Pos_] != '"') Syntax("a member name in quotes was expected, not " + Shown(Pos_));
  // ReadString appends, so the previous member's name has to go first.
  key.clear();
  ReadString(&key);
  SkipBlanks();
  if (Pos_ >= Text_.size() || Text_[Pos_] != ':') Syntax("\":\" was expected after a member name");
  ++Pos_;
  return true;
}

bool TJsonReader::NextItem() { return NextEntry(']'); }

std::string TJsonReader::String() {
  // The value may be good JSON of another kind, so this goes to Fail directly, without the "not
  // valid JSON" that Syntax puts in front.
  if (Peek() != TJsonKind::String) Fail("a string was expected", Pos_);
  std::string out;
  ReadString(&out);
  return out;
}

bool TJsonReader::Bool() {
  if (Peek() != TJsonKind::Bool) Fail("true or false was expected", Pos_);
  if (Literal("true")) return true;
  if (Literal("false")) return false;
  // Reached by a word such as "tru", which Peek took for a Bool from its first letter.
  Syntax("unexpected " + Shown(Pos_));
}

TJsonNumber TJsonReader::Number() {
  if (Peek() != TJsonKind::Number) Fail("a number was expected", Pos_);
  TJsonNumber n;
  if (Text_[Pos_] == '-') {
    n.Negative = true;
    ++Pos_;
  }
  const size_t digits = Pos_;
  bool overflow = false;
  while (Pos_ < Text_.size() && Text_[Pos_] >= '0' && Text_[Pos_] <= '9') {
    const unsigned d = unsigned(Text_[Pos_] - '0');
    // Tests before multiplying, as the product itself could wrap. With 1844674407370955161 held, a
    // 5 still fits and gives UINT64_MAX, but a 6 sets overflow. The loop goes on so that the
    // cursor still ends after the last digit.
    if (n.Magnitude > (UINT64_MAX - d) / 10) overflow = true;
    else n.Magnitude = n.Magnitude * 10 + d;
    ++Pos_;
  }
  if (Pos_ == digits) Syntax("a digit was expected");
  // "0" and "-0" pass, "07" does not.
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
  // Whole describes the notation, not the value: "1.0" and "1e3" are valid but not Whole.
  // Magnitude then lacks the fraction and exponent, and after an overflow it is no usable value.
  n.Whole = whole;
  return n;
}

void TJsonReader::Skip(int depth) {
  // Each nested container costs one level of recursion, so the limit keeps deeply nested input
  // from exhausting the stack.
  if (depth > kMaxDepth) Syntax("values nested more than " + std::to_string(kMaxDepth) + " deep");
  std::string key;
  switch (Peek()) {
    case TJsonKind::Object:
      BeginObject();
      while (NextMember(key)) Skip(depth + 1);
      break;
    case TJsonKind::Array:
      BeginArray();
      while (NextItem()) Skip(depth + 1);
      break;
    // With no target the string is still fully checked, escapes and UTF-8 included, but nothing is
    // stored.
    case TJsonKind::String: ReadString(nullptr); break;
    case TJsonKind::Number: Number(); break;
    case TJsonKind::Bool: Bool(); break;
    case TJsonKind::Null:
      if (!Literal("null")) Syntax("unexpected " + Shown(Pos_));
      break;
  }
}

void TJsonReader::End() {
  SkipBlanks();
  if (Pos_ != Text_.size()) Syntax("unexpected " + Shown(Pos_) + " after the end of the value");
}

void TJsonReader::SkipBlanks() {
  while (Pos_ < Text_.size() &&
         (Text_[Pos_] == ' ' || Text_[Pos_] == '\t' || Text_[Pos_] == '\n' || Text_[Pos_] == '\r'))
    ++Pos_;
}

std::string TJsonReader::Shown(size_t at) const {
  if (at >= Text_.size()) return "end of the text";
  const auto c = static_cast<unsigned char>(Text_[at]);
  if (c >= 0x21 && c < 0x7F) return std::string("\"") + char(c) + "\"";
  return "byte " + std::to_string(c);
}

void TJsonReader::Expect(char c, const char* what) {
  SkipBlanks();
  if (Pos_ >= Text_.size() || Text_[Pos_] != c) Fail(std::string(what) + " was expected", Pos_);
  ++Pos_;
}

// After '{' or '[' (First_ set) or an entry: true if another entry follows.
bool TJsonReader::NextEntry(char close) {
  SkipBlanks();
  if (Pos_ >= Text_.size()) Syntax("the text ends inside an " + std::string(close == '}' ? "object" : "array"));
  if (Text_[Pos_] == close) {
    ++Pos_;
    // One flag serves all depths: a container that has just closed was itself an entry of the one
    // around it, so there a comma is due next. In "[[],1]" the inner "]" leaves First_ false and
    // the outer array then requires the ",".
    First_ = false;
    return false;
  }
  if (!First_) {
    if (Text_[Pos_] != ',') Syntax("\",\" or \"" + std::string(1, close) + "\" was expected, not " + Shown(Pos_));
    ++Pos_;
    SkipBlanks();
    // Refuses a trailing comma, as in "[1,]", which would otherwise look like one more entry.
    if (Pos_ < Text_.size() && Text_[Pos_] == close) Syntax("a value was expected after \",\"");
  }
  First_ = false;
  return true;
}

bool TJsonReader::Literal(std::string_view word) {
  if (Text_.substr(Pos_, word.size()) != word) return false;
  Pos_ += word.size();
  return true;
}

bool TJsonReader::Digits() {
  const size_t start = Pos_;
  while (Pos_ < Text_.size() && Text_[Pos_] >= '0' && Text_[Pos_] <= '9') ++Pos_;
  return Pos_ > start;
}

unsigned TJsonReader::Hex4() {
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

// At the opening quote. Appends the string's bytes to out, or only checks
// them when out is null.
void TJsonReader::ReadString(std::string* out) {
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
    // Checking run by run is enough, because a quote, backslash or control character is ASCII and
    // cannot lie inside a multi-byte character. ASCII-only runs skip the check.
    if (seen >= 0x80 && !IsValidUtf8(plain)) {
      // Puts the cursor back so that the error points at the start of the run, not its end.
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
          // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600. AppendUtf8 thus never gets a surrogate on its own.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        // The switch has already stepped past the character; going back lets both the message and
        // the position name it.
        --Pos_;
        Syntax("unknown escape \"\\" + std::string(1, Text_[Pos_]) + "\"");
    }
    if (escaped && out) *out += escaped;
  }
}
