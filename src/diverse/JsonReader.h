#pragma once
// A pull reader over JSON text (RFC 8259), in plain C++: the caller asks
// for what it expects next; anything else throws EJsonError, its message
// beginning with the line and column. Integers are kept exact (all 64
// bits); strings must be UTF-8.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Text that is not JSON, or not the JSON the caller expected.
class EJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TJsonNumber {
  bool Negative = false;
  bool Whole = false;  // no fraction or exponent, and the magnitude fits 64 bits
  uint64_t Magnitude = 0;
};

enum class TJsonKind { Object, Array, String, Number, Bool, Null };

class TJsonReader {
 public:
  // Skip passes over values nested at most this deep.
  static constexpr int kMaxDepth = 200;

  // A byte order mark at the start is passed over.
  explicit TJsonReader(std::string_view text);

  // Throws EJsonError "line L, column C: what" for the offset at.
  [[noreturn]] void Fail(const std::string& what, size_t at) const;

  // Offset of the next value (after blanks).
  size_t ValueStart();
  // Kind of the next value, from its first byte.
  TJsonKind Peek();

  void BeginObject();
  void BeginArray();
  // The next member's name, or false at the end of the object.
  bool NextMember(std::string& key);
  // Whether another item follows in the array.
  bool NextItem();

  std::string String();
  bool Bool();
  TJsonNumber Number();
  // Passes over one value of any kind.
  void Skip() { Skip(0); }
  // Only blanks may follow.
  void End();

 private:
  [[noreturn]] void Syntax(const std::string& what) const;
  void Skip(int depth);
  void SkipBlanks();
  std::string Shown(size_t at) const;
  void Expect(char c, const char* what);
  bool NextEntry(char close);
  bool Literal(std::string_view word);
  bool Digits();
  unsigned Hex4();
  void ReadString(std::string* out);

  std::string_view Text_;
  size_t Pos_ = 0;
  bool First_ = false;
};
