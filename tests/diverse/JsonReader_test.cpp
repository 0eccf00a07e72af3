// The JSON pull reader: what it accepts, what it gives back, and where it
// says the text went wrong.
#include <gtest/gtest.h>

#include <string>

#include "diverse/JsonReader.h"

namespace {

// Every value of the text, read through the reader and written back
// compactly: numbers as [-]magnitude, or "~" when not whole; strings as
// their bytes in quotes; null passed over with Skip.
void Walk(TJsonReader& json, std::string& out) {
  std::string key;
  switch (json.Peek()) {
    case TJsonKind::Object: {
      json.BeginObject();
      out += '{';
      bool first = true;
      // NextMember fills key and stands on the member's value, so that value has to be consumed by
      // the recursive call before the loop asks for the next name. It returns false at the closing
      // brace, which needs no separate call.
      while (json.NextMember(key)) {
        if (!first) out += ',';
        first = false;
        // Names are written without quotes, so a name and a string value look different in the
        // walk: {"a": "x"} gives {a:"x"}.
        out += key + ':';
        Walk(json, out);
      }
      out += '}';
      break;
    }
    case TJsonKind::Array: {
      json.BeginArray();
      out += '[';
      bool first = true;
      while (json.NextItem()) {
        if (!first) out += ',';
        first = false;
        Walk(json, out);
      }
      out += ']';
      break;
    }
    case TJsonKind::String: out += '"' + json.String() + '"'; break;
    case TJsonKind::Number: {
      // Sign and magnitude come apart because -18446744073709551615 fits no 64-bit signed type. It
      // also lets "-0" keep its sign, which an integer zero would lose.
      const TJsonNumber n = json.Number();
      out += n.Negative ? "-" : "";
      out += n.Whole ? std::to_string(n.Magnitude) : "~";
      break;
    }
    case TJsonKind::Bool: out += json.Bool() ? "true" : "false"; break;
    case TJsonKind::Null:
      json.Skip();
      out += "null";
      break;
  }
}

// The walk of the whole text, or "error: " and the reader's message.
std::string Read(std::string_view text) {
  // Declared outside the try block so that it outlives the reader. When the reader throws, the
  // part already walked is dropped and the message alone is returned.
  std::string out;
  try {
    TJsonReader json(text);
    Walk(json, out);
    // The walk stops after one complete value. End is what rejects anything but white space behind
    // it, such as the "2" in "1 2" or the second bracket in "[1]]".
    json.End();
  } catch (const EJsonError& e) {
    return std::string("error: ") + e.what();
  }
  return out;
}

struct TCase {
  std::string Text;
  std::string Expected;  // the walk, or the start of "error: line L, column C: ..."
};

// N is deduced from the array, so a table can grow without a count to keep in step.
template <size_t N>
void CheckAll(const TCase (&cases)[N]) {
  for (const TCase& c : cases) {
    const std::string got = Read(c.Text);
    // Errors are compared by their beginning only, so an entry may leave out the tail of a
    // message, as the one for {1: 1} does. A walk has to match in full.
    if (c.Expected.starts_with("error: ")) EXPECT_TRUE(got.starts_with(c.Expected)) << c.Text << "\n" << got;
    else EXPECT_EQ(got, c.Expected) << c.Text;
  }
}

TEST(JsonReader, ReadsValuesOfEveryKind) {
  const TCase cases[] = {
      {R"({"a": [1, -2, true, false, null, "x"], "b": {}})", R"({a:[1,-2,true,false,null,"x"],b:{}})"},
      {" \t\r\n[ ]\n", "[]"},
      {"\xEF\xBB\xBF[1]", "[1]"},  // a byte order mark
      {R"({"": ""})", R"({:""})"},
      {R"([[[]], {"k": [{}]}])", R"([[[]],{k:[{}]}])"},
  };
  CheckAll(cases);
}

TEST(JsonReader, KeepsIntegersExact) {
  // 18446744073709551615 is 2^64 - 1, the largest magnitude kept exactly; one more is still valid
  // JSON but not whole. A fraction or exponent also makes a number not whole, even where its value
  // is an integer, as in 1.0 or 1e3. Error columns point at the place where reading stopped: the
  // missing digit of "-" is at column 2, and "01" is refused at column 3, just behind its second
  // digit.
  const TCase cases[] = {
      {"0", "0"},
      {"-0", "-0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-18446744073709551615", "-18446744073709551615"},
      {"18446744073709551616", "~"},  // past 64 bits: not whole, never wrapped
      {"99999999999999999999", "~"},
      {"1.5", "~"},
      {"1.0", "~"},
      {"1e3", "~"},
      {"1E-3", "~"},
      {"2e+0", "~"},
      {"01", "error: line 1, column 3: not valid JSON: a number may not begin with 0"},
      {"-01", "error: line 1, column 4: not valid JSON: a number may not begin with 0"},
      {"-", "error: line 1, column 2: not valid JSON: a digit was expected"},
      {"-x", "error: line 1, column 2: not valid JSON: a digit was expected"},
      {"1.", "error: line 1, column 3: not valid JSON: a digit was expected after \".\""},
      {"1.e5", "error: line 1, column 3: not valid JSON: a digit was expected after \".\""},
      {"1e", "error: line 1, column 3: not valid JSON: a digit was expected in the exponent"},
      {"1e+", "error: line 1, column 4: not valid JSON: a digit was expected in the exponent"},
      {".5", "error: line 1, column 1: not valid JSON: unexpected \".\""},
      {"+1", "error: line 1, column 1: not valid JSON: unexpected \"+\""},
      {"1 2", "error: line 1, column 3: not valid JSON: unexpected \"2\" after the end of the value"},
  };
  CheckAll(cases);
}

TEST(JsonReader, DecodesEscapesAndRefusesBrokenStrings) {
  const TCase cases[] = {
      {R"("\"\\\/\b\f\n\r\t")", "\"\"\\/\b\f\n\r\t\""},
      {R"("\u0041\u00e9\u20AC")", "\"A\xC3\xA9\xE2\x82\xAC\""},
      {R"("\u0000")", std::string("\"\0\"", 3)},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},  // a surrogate pair: one character
      {R"("\uDBFF\uDFFF")", "\"\xF4\x8F\xBF\xBF\""},
      {"\"\xC3\xA9 and \xF0\x9F\x98\x80\"", "\"\xC3\xA9 and \xF0\x9F\x98\x80\""},
      {R"("\udc00")", "error: line 1, column 8: not valid JSON: \"\\u\" escape of a lone low surrogate"},
      {R"("\ud800")", "error: line 1, column 8: not valid JSON: \"\\u\" escape of a lone high surrogate"},
      {R"("\ud800\u0041")", "error: line 1, column 14: not valid JSON: \"\\u\" escape of a lone high surrogate"},
      {R"("\ud800\ud800")", "error: line 1, column 14: not valid JSON: \"\\u\" escape of a lone high surrogate"},
      {R"("\u12g4")", "error: line 1, column 7: not valid JSON: four hex digits were expected"},
      {R"("\u12)", "error: line 1, column 4: not valid JSON: four hex digits were expected"},
      {R"("\x")", "error: line 1, column 3: not valid JSON: unknown escape \"\\x\""},
      {R"("\)", "error: line 1, column 3: not valid JSON: the text ends inside a string"},
      {R"("abc)", "error: line 1, column 5: not valid JSON: the text ends inside a string"},
      {"\"a\tb\"", "error: line 1, column 3: not valid JSON: a control character inside a string"},
      {"\"a\nb\"", "error: line 1, column 3: not valid JSON: a control character inside a string"},
      // Bytes that are not UTF-8: a lone continuation byte, an overlong
      // form, a surrogate written out, a cut-off sequence.
      {"\"ok\x80\"", "error: line 1, column 2: not valid JSON: a string holds bytes that are not UTF-8"},
      {"\"\xC0\xAF\"", "error: line 1, column 2: not valid JSON: a string holds bytes that are not UTF-8"},
      {"\"\xED\xA0\x80\"", "error: line 1, column 2: not valid JSON: a string holds bytes that are not UTF-8"},
      {"\"\xE2\x82\"", "error: line 1, column 2: not valid JSON: a string holds bytes that are not UTF-8"},
      {R"({"k\u00e9y": 1})", "{k\xC3\xA9y:1}"},  // names are strings too
      {"{\"\xFF\": 1}", "error: line 1, column 3: not valid JSON: a string holds bytes that are not UTF-8"},
  };
  CheckAll(cases);
}

TEST(JsonReader, RefusesBrokenStructure) {
  // A misspelt literal is reported at its first letter, so "[tru]" fails at column 2, not where
  // the word breaks off. A byte that cannot be printed is named by its number. In the last case
  // the two accented letters take two bytes each but one column each, which puts the x at column 8
  // rather than 10.
  const TCase cases[] = {
      {"", "error: line 1, column 1: not valid JSON: the text ends where a value should be"},
      {"  \n ", "error: line 2, column 2: not valid JSON: the text ends where a value should be"},
      {"[", "error: line 1, column 2: not valid JSON: the text ends inside an array"},
      {"{", "error: line 1, column 2: not valid JSON: the text ends inside an object"},
      {"[1,]", "error: line 1, column 4: not valid JSON: a value was expected after \",\""},
      {"{\"a\": 1,}", "error: line 1, column 9: not valid JSON: a value was expected after \",\""},
      {"[,1]", "error: line 1, column 2: not valid JSON: unexpected \",\""},
      {"[1 2]", "error: line 1, column 4: not valid JSON: \",\" or \"]\" was expected, not \"2\""},
      {"{\"a\": 1 \"b\": 2}", "error: line 1, column 9: not valid JSON: \",\" or \"}\" was expected, not \"\"\""},
      {"{\"a\" 1}", "error: line 1, column 6: not valid JSON: \":\" was expected after a member name"},
      {"{a: 1}", "error: line 1, column 2: not valid JSON: a member name in quotes was expected, not \"a\""},
      {"{1: 1}", "error: line 1, column 2: not valid JSON: a member name in quotes was expected"},
      {"[1]]", "error: line 1, column 4: not valid JSON: unexpected \"]\" after the end of the value"},
      {"[tru]", "error: line 1, column 2: not valid JSON: unexpected \"t\""},
      {"[nul]", "error: line 1, column 2: not valid JSON: unexpected \"n\""},
      {"[True]", "error: line 1, column 2: not valid JSON: unexpected \"T\""},
      {"[1]\x01", "error: line 1, column 4: not valid JSON: unexpected byte 1 after the end of the value"},
      // Where: lines count "\n", columns count characters, not bytes.
      {"[1,\n  x]", "error: line 2, column 3: not valid JSON: unexpected \"x\""},
      {"[\"\xC3\xA9\xC3\xA9\", x]", "error: line 1, column 8: not valid JSON: unexpected \"x\""},
  };
  CheckAll(cases);
}

// A caller that expects one kind and finds another is told where the
// value starts, as is a value the caller itself refuses.
TEST(JsonReader, SaysWhereAnUnexpectedValueIs) {
  // Both values begin at column 8 of their line: two spaces, three characters of quoted name, a
  // colon and a space come first.
  TJsonReader json("{\n  \"n\": \"text\",\n  \"b\": 7\n}");
  std::string key;
  json.BeginObject();
  ASSERT_TRUE(json.NextMember(key));
  EXPECT_EQ(key, "n");
  try {
    json.Number();
    ADD_FAILURE() << "a string was read as a number";
  } catch (const EJsonError& e) {
    EXPECT_STREQ(e.what(), "line 2, column 8: a number was expected");
  }
  // The failed Number call consumed nothing, so the same value can still be read as what it is.
  // Without this a caller could not try another kind, and NextMember below would not find the
  // reader behind the value.
  EXPECT_EQ(json.String(), "text");
  ASSERT_TRUE(json.NextMember(key));
  // The position is taken while the reader stands in front of the value. A caller can then read
  // the value, judge it and still have Fail point at its start, which Fail turns into a line and
  // column.
  const size_t at = json.ValueStart();
  EXPECT_THROW(json.Bool(), EJsonError);
  try {
    json.Fail("\"b\" is too large", at);
  } catch (const EJsonError& e) {
    EXPECT_STREQ(e.what(), "line 3, column 8: \"b\" is too large");
  }

  TJsonReader array("7");
  try {
    array.BeginArray();
    ADD_FAILURE() << "a number was read as an array";
  } catch (const EJsonError& e) {
    EXPECT_STREQ(e.what(), "line 1, column 1: an array was expected");
  }
}

// Skip passes over values nested up to kMaxDepth inside the one skipped,
// and refuses deeper ones with a message rather than running out of stack.
TEST(JsonReader, SkipLimitsDepth) {
  // Builds arrays one inside the other: nested(3) is "[[[]]]", an outermost array with two levels
  // inside it.
  const auto nested = [](int arrays) { return std::string(size_t(arrays), '[') + std::string(size_t(arrays), ']'); };
  const auto skip = [](const std::string& text) {
    TJsonReader json(text);
    json.Skip();
    json.End();
  };
  // The outermost array is the value being skipped and does not count towards the limit, so
  // kMaxDepth + 1 brackets are the most that pass and one more is refused.
  EXPECT_NO_THROW(skip(nested(TJsonReader::kMaxDepth + 1)));
  EXPECT_THROW(skip(nested(TJsonReader::kMaxDepth + 2)), EJsonError);
  try {
    // None of these arrays is closed, so the text is broken in a second way. Expecting the depth
    // message shows that the limit is applied on the way down, before the end of the text is
    // reached.
    skip(std::string(1000000, '['));
    ADD_FAILURE() << "a million open arrays were skipped";
  } catch (const EJsonError& e) {
    EXPECT_NE(std::string(e.what()).find("nested more than 200 deep"), std::string::npos) << e.what();
  }
  // Skip reads what it passes over as strictly as the rest.
  const std::string bad[] = {"{\"a\": [1, 2,]}", "[\"\\q\"]", "{\"a\" 1}", "[01]", "[nul]"};
  // One fault each: a comma before the closing bracket, an unknown escape, a missing colon, a
  // leading zero and a literal cut short.
  for (const std::string& text : bad) EXPECT_THROW(skip(text), EJsonError) << text;
  EXPECT_NO_THROW(skip(R"({"a": [1, -2.5e3, "\ud83d\ude00", null, true, {"b": {}}]})"));
}

}  // namespace
