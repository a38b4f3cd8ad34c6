// Literal values: numbers, strings with their quoting, booleans, NULL, placeholders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivsql/token.h"

namespace kivsql {

enum class ValueKind : std::uint8_t {
  Number,       // text as written, never negative: -2 is a unary minus over 2
  String,       // text is the value, escapes resolved
  Boolean,      // TRUE / FALSE
  Null,         // NULL
  Placeholder,  // text as written: $1, ?, ?2, :name, @name
};

// A literal. Strings remember how they were quoted, so that they print back
// in their own form with their escapes restored.
struct Value {
  ValueKind kind = ValueKind::Null;
  std::string text;
  bool boolean = false;
  StringQuote quote = StringQuote::Single;
  StringPrefix prefix = StringPrefix::None;
  bool backslash_escapes = false;  // backslashes are escapes in this literal
  bool octal_escapes = true;       // with them: \NNN is octal (MySQL's \0 is NUL, digits follow)
  std::string dollar_tag;          // $tag$...$tag$: "tag" ($$...$$: empty)
  char q_open = '\0';              // q'[...]': the opening delimiter, here '['

  friend bool operator==(const Value&, const Value&) = default;
};

Value make_number_value(std::string_view text);
Value make_string_value(std::string_view text);  // a plain '...' string
Value make_boolean_value(bool value);
Value make_null_value();

}  // namespace kivsql
