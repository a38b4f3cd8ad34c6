// Tokens: their kinds, quoting and string forms, source text and span.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivsql/keyword.h"
#include "kivsql/location.h"

namespace kivsql {

// clang-format off
// Every token kind with a fixed spelling, as X(enumerator, spelling).
#define KIVSQL_PUNCTUATION(X) \
  X(Comma, ",") X(Semicolon, ";") X(Period, ".") \
  X(LParen, "(") X(RParen, ")") X(LBracket, "[") X(RBracket, "]") X(LBrace, "{") X(RBrace, "}") \
  X(Colon, ":") X(DoubleColon, "::") X(Assign, ":=") \
  X(Plus, "+") X(Minus, "-") X(Star, "*") X(Slash, "/") X(DoubleSlash, "//") X(Percent, "%") \
  X(Caret, "^") X(Concat, "||") \
  X(Eq, "=") X(DoubleEq, "==") X(NotEq, "<>") X(BangEq, "!=") \
  X(Lt, "<") X(LtEq, "<=") X(Gt, ">") X(GtEq, ">=") X(Spaceship, "<=>") \
  X(FatArrow, "=>") X(Arrow, "->") X(LongArrow, "->>") \
  X(HashArrow, "#>") X(HashLongArrow, "#>>") X(HashMinus, "#-") \
  X(AtArrow, "@>") X(ArrowAt, "<@") X(AtAt, "@@") X(AtQuestion, "@?") \
  X(QuestionPipe, "?|") X(QuestionAmpersand, "?&") \
  X(Ampersand, "&") X(DoubleAmpersand, "&&") X(Pipe, "|") X(Bang, "!") \
  X(Tilde, "~") X(TildeStar, "~*") X(BangTilde, "!~") X(BangTildeStar, "!~*") \
  X(DoubleTilde, "~~") X(DoubleTildeStar, "~~*") X(BangDoubleTilde, "!~~") X(BangDoubleTildeStar, "!~~*") \
  X(ShiftLeft, "<<") X(ShiftRight, ">>") X(At, "@") X(Hash, "#")
// clang-format on

enum class TokenKind : std::uint8_t {
  Eof,          // end of the text: an empty token at the end position
  Whitespace,   // a run of blanks: space, tab, line feed, carriage return, form and line tabulation
  LineComment,  // -- ... or # ... up to, not including, the line feed
  BlockComment,  // /* ... */
  Word,          // a keyword or identifier, quoted or not
  Number,        // 1, 1.5, .5, 1., 1e-3, 0x1F: the text as written
  String,        // a string literal of any form
  Placeholder,   // ?, ?1, $1, :name, :1, @name, @@name
  Unknown,       // one character that starts no token (a lone $ or \, a control character)
  Operator,      // an operator of PostgreSQL's free form with no kind of its own: ~<=~, <->, |/
#define KIVSQL_PUNCTUATION_ENUMERATOR(name, spelling) name,
  KIVSQL_PUNCTUATION(KIVSQL_PUNCTUATION_ENUMERATOR)
#undef KIVSQL_PUNCTUATION_ENUMERATOR
};

// How a word was quoted.
enum class QuoteStyle : std::uint8_t {
  None,      // name
  Double,    // "name"
  Backtick,  // `name`
  Bracket,   // [name]
  Single,    // 'name': a DuckDB table named by a file path, FROM 'data.csv'
};

// The delimiters of a string literal.
enum class StringQuote : std::uint8_t {
  Single,        // 'text'
  Double,        // "text"
  TripleSingle,  // '''text'''
  TripleDouble,  // """text"""
  Dollar,        // $$text$$ or $tag$text$tag$
  QDelimited,    // Oracle q'[text]', q'{text}', q'!text!': no escapes inside
};

// The letters before a string literal's opening quote (any case as written).
enum class StringPrefix : std::uint8_t {
  None,
  National,   // N'text'
  Escape,     // E'text': backslash escapes
  Hex,        // X'0F'
  Binary,     // B'0101' (a bit string, or bytes in BigQuery)
  Raw,        // R'text': no escapes at all
  RawBinary,  // RB'text' or BR'text'
  Q,          // Oracle q'[text]' (its quote is QDelimited)
  Unicode,    // U&'text': Unicode escapes \XXXX and \+XXXXXX
};

// One token of SQL text.
//
// Ownership: `source` and everything derived from it views the text given to
// the tokenizer; the caller keeps that text alive while it uses the tokens.
// `value()` is the only member that allocates.
struct Token {
  std::string_view source;       // the token exactly as written
  Span span;                     // start, and the position just past the last character
  std::uint32_t byte_begin = 0;  // byte offsets of the token in the text: [begin, end)
  std::uint32_t byte_end = 0;
  TokenKind kind = TokenKind::Eof;
  Keyword keyword = Keyword::NotAKeyword;           // for an unquoted word
  QuoteStyle quote = QuoteStyle::None;              // for a word
  StringQuote string_quote = StringQuote::Single;   // for a string
  StringPrefix string_prefix = StringPrefix::None;  // for a string, and a U&"name"
  bool backslash_escapes = false;  // for a string: backslash sequences are escapes in it
  bool octal_escapes = true;       // with them: \NNN is octal (MySQL's \0 is NUL, digits follow)
  bool escaped = false;            // for a word or string: `content()` holds escapes to resolve
  char unicode_escape = '\\';      // for U&'...' and U&"...": the escape character (UESCAPE)

  // The text between the delimiters of a quoted word or a string (the dollar
  // tags, prefix letters and quotes removed), with escapes left as written.
  // For a comment, the text after "--"/"#" or between "/*" and "*/". For every
  // other kind, `source`.
  std::string_view content() const;

  // A word's or string's value: `content()` with escapes resolved (doubled
  // quotes, and backslash sequences where `backslash_escapes` is set). For
  // every other kind, `source`.
  std::string value() const;

  bool is(TokenKind k) const { return kind == k; }
  bool is(Keyword k) const { return kind == TokenKind::Word && keyword == k; }
  // Whitespace and comments: tokens the parser skips.
  bool is_trivia() const {
    return kind == TokenKind::Whitespace || kind == TokenKind::LineComment ||
           kind == TokenKind::BlockComment;
  }
};

// The fixed spelling of a punctuation or operator kind ("(", "::", "<=");
// for the other kinds a description: "end of input", "whitespace", "comment",
// "word", "number", "string", "placeholder", "character".
std::string_view spelling(TokenKind kind);

// How a token reads in a message: its source text, or "EOF" at the end.
std::string describe(const Token& token);

}  // namespace kivsql
