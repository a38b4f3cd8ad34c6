// Calls, prepared statements and cursors: CALL, PREPARE, EXECUTE,
// DEALLOCATE, DECLARE ... CURSOR, FETCH, MOVE and CLOSE.

#include "parser_internal.h"

namespace kivsql::detail {

// After CALL.
Call Parser::parse_call() {
  Call call;
  const Token& first = peek();
  call.procedure = parse_function(parse_object_name(), first);
  return call;
}

// After PREPARE (not PREPARE TRANSACTION).
Prepare Parser::parse_prepare() {
  Prepare prepare;
  prepare.name = parse_ident();
  if (accept(TokenKind::LParen)) {
    do prepare.types.push_back(parse_data_type());
    while (accept(TokenKind::Comma));
    expect(TokenKind::RParen);
  }
  expect(Keyword::As);
  prepare.statement = parse_statement();
  return prepare;
}

// After EXECUTE.
Execute Parser::parse_execute() {
  Execute execute;
  execute.name = parse_ident();
  if (at(TokenKind::LParen)) {
    execute.parenthesized = true;
    execute.args = parse_parenthesized_exprs();
  }
  return execute;
}

// After DEALLOCATE.
Deallocate Parser::parse_deallocate() {
  Deallocate deallocate;
  deallocate.prepare_keyword = accept(Keyword::Prepare);
  if (!accept(Keyword::All)) deallocate.name = parse_ident();
  return deallocate;
}

// After DECLARE.
DeclareCursor Parser::parse_declare_cursor() {
  DeclareCursor cursor;
  cursor.name = parse_ident();
  while (!at(Keyword::Cursor)) {
    if (accept(Keyword::Binary))
      cursor.options.emplace_back("BINARY");
    else if (accept_word("INSENSITIVE"))
      cursor.options.emplace_back("INSENSITIVE");
    else if (accept_word("ASENSITIVE"))
      cursor.options.emplace_back("ASENSITIVE");
    else if (accept_word("SCROLL"))
      cursor.options.emplace_back("SCROLL");
    else if (at(Keyword::No) && at_word("SCROLL", 1)) {
      pos_ += 2;
      cursor.options.emplace_back("NO SCROLL");
    } else {
      fail_expected("CURSOR");
    }
  }
  advance();
  if (at_word("HOLD", 1) && (at(Keyword::With) || at(Keyword::Without))) {
    cursor.hold = at(Keyword::With) ? "WITH HOLD" : "WITHOUT HOLD";
    pos_ += 2;
  }
  expect(Keyword::For);
  cursor.query = parse_query();
  return cursor;
}

// After FETCH or MOVE: [direction [count]] [FROM | IN] cursor.
FetchCursor Parser::parse_fetch_cursor(bool move) {
  FetchCursor fetch;
  fetch.move = move;
  // A word followed by the end is the cursor itself, whatever it spells.
  const bool cursor_next = at(TokenKind::Word) && at_value_end(1, TokenKind::Semicolon);
  if (!cursor_next) parse_fetch_direction(fetch);
  if (accept(Keyword::From))
    fetch.from_word = "FROM";
  else if (accept(Keyword::In))
    fetch.from_word = "IN";
  fetch.cursor = parse_ident();
  return fetch;
}

void Parser::parse_fetch_direction(FetchCursor& fetch) {
  const auto at_count = [&] {
    return at(TokenKind::Number) || at(TokenKind::Minus) || at(TokenKind::Plus);
  };
  // A count stops before IN, which here names the cursor.
  if (at_count()) {
    fetch.count = parse_subexpr(kPrecCompare);
    return;
  }
  for (std::string_view word : {"NEXT", "PRIOR", "FIRST", "LAST", "ALL"}) {
    if (accept_word(word)) {
      fetch.direction = word;
      return;
    }
  }
  for (std::string_view word : {"ABSOLUTE", "RELATIVE"}) {
    if (accept_word(word)) {
      fetch.direction = word;
      fetch.count = parse_subexpr(kPrecCompare);
      return;
    }
  }
  for (std::string_view word : {"FORWARD", "BACKWARD"}) {
    if (accept_word(word)) {
      fetch.direction = word;
      if (accept(Keyword::All))
        fetch.direction += " ALL";
      else if (at_count())
        fetch.count = parse_subexpr(kPrecCompare);
      return;
    }
  }
}

// After CLOSE.
CloseCursor Parser::parse_close_cursor() {
  CloseCursor close;
  if (!accept(Keyword::All)) close.name = parse_ident();
  return close;
}

}  // namespace kivsql::detail
