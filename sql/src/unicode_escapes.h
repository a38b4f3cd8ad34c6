// Unicode escapes in string literals: U&'...' strings, and \u and \U in E'...' strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivsql::detail {

// Appends the UTF-8 form of `code_point` (at most U+10FFFF).
void append_utf8(std::string& out, std::uint32_t code_point);

// Resolves the escapes of a U&'...' string's text, its doubled quotes already
// undoubled: `escape` and 4 hex digits, or `escape`, '+' and 6 hex digits,
// are that code point, and a doubled `escape` is one `escape`. Two escapes
// that form a surrogate pair are the one code point they encode. Returns
// false at an escape PostgreSQL refuses: any other character after `escape`,
// too few digits, a code point past U+10FFFF, or half a surrogate pair;
// `out` then holds the text up to there.
bool resolve_unicode_escapes(std::string_view text, char escape, std::string& out);

// Resolves the \uXXXX or \UXXXXXXXX escape of an E'...' string at text[i]
// (the backslash), together with the low surrogate escape after it when it
// is a high one. Returns the index after the escape (or the pair), or npos,
// appending nothing, when the escape is incomplete, past U+10FFFF or half a
// surrogate pair.
std::size_t resolve_backslash_unicode(std::string_view text, std::size_t i, std::string& out);

// Whether `escape` may stand for the backslash of a U&'...' string (UESCAPE):
// not a hex digit, '+', a quote or a blank.
bool valid_unicode_escape_character(char escape);

}  // namespace kivsql::detail
