// The tokenizer: SQL text to tokens under a dialect, and its errors.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kivsql/dialect.h"
#include "kivsql/location.h"
#include "kivsql/token.h"

namespace kivsql {

enum class TokenizeErrorKind : std::uint8_t {
  UnterminatedString,            // "Unterminated string literal"
  UnterminatedQuotedIdentifier,  // "Unterminated quoted identifier"
  UnterminatedBlockComment,      // "Unterminated block comment"
  UnterminatedDollarString,      // "Unterminated dollar-quoted string"
  TextTooLong,                   // "SQL text longer than 4 GiB"
  InvalidUnicodeEscape,          // "Invalid Unicode escape": U&'\061', E'\ud800'
};

struct TokenizeError {
  TokenizeErrorKind kind;
  Location location;    // where the offending token starts
  std::string message;  // e.g. "Unterminated string literal at Line: 1, Column: 8"
};

// Splits `text` (UTF-8) into tokens under `dialect`: every token, whitespace
// and comments included, followed by one Eof token. The tokens view `text`,
// which must outlive them.
std::expected<std::vector<Token>, TokenizeError> tokenize(std::string_view text,
                                                          const Dialect& dialect);

}  // namespace kivsql
