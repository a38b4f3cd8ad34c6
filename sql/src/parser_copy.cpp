// COPY between a table or query and a file, a program or the client. The
// data lines after COPY ... FROM STDIN are not SQL: the script runner feeds
// them to the server, and they never reach this parser.

#include "parser_internal.h"

namespace kivsql::detail {

// After COPY.
Copy Parser::parse_copy() {
  Copy copy;
  if (at(TokenKind::LParen)) {
    advance();
    copy.statement = parse_statement();
    expect(TokenKind::RParen);
  } else {
    copy.table = parse_object_name();
    if (at(TokenKind::LParen)) copy.columns = parse_parenthesized_idents();
  }
  if (accept(Keyword::To))
    copy.to = true;
  else
    expect(Keyword::From);
  if (accept_word("STDIN")) {
    copy.target = CopyTarget::Stdin;
  } else if (accept_word("STDOUT")) {
    copy.target = CopyTarget::Stdout;
  } else {
    if (accept_word("PROGRAM")) copy.target = CopyTarget::Program;
    if (!at(TokenKind::String)) fail_expected("a file name, PROGRAM, STDIN or STDOUT");
    copy.location = parse_expr();
  }
  copy.with_keyword = accept(Keyword::With);
  if (at(TokenKind::LParen)) {
    copy.parenthesized = true;
    copy.options = parse_utility_options();
  } else {
    parse_old_copy_options(copy.options);
  }
  if (accept(Keyword::Where)) copy.where = parse_expr();
  return copy;
}

// The options before PostgreSQL 9.0, bare words: BINARY, CSV, HEADER,
// DELIMITER [AS] 'x', NULL [AS] 'x', QUOTE [AS] 'x', ESCAPE [AS] 'x',
// FORCE QUOTE {* | cols}, FORCE NOT NULL cols, ENCODING 'x'.
void Parser::parse_old_copy_options(std::vector<UtilityOption>& options) {
  while (at(TokenKind::Word) && !at(Keyword::Where)) {
    UtilityOption option;
    if (at_word("FORCE")) {
      // One name of several words, as the option list spells it.
      std::string name = "FORCE";
      advance();
      if (accept(Keyword::Not)) name += " NOT";
      name += ' ';
      name += keyword_or_word(advance());
      option.name = make_ident(name);
      if (at(TokenKind::Star))
        option.value = Expr(ident_from(advance()));
      else
        option.value = parse_copy_column_list();
    } else {
      option.name = parse_ident();
      accept(Keyword::As);
      if (at(TokenKind::String)) option.value = parse_expr();
    }
    options.push_back(std::move(option));
  }
}

// a, b: the columns of FORCE QUOTE / FORCE NOT NULL, a Tuple when several.
Expr Parser::parse_copy_column_list() {
  Tuple columns;
  do columns.elements.push_back(Expr(parse_ident()));
  while (accept(TokenKind::Comma));
  if (columns.elements.size() == 1) return std::move(columns.elements.front());
  return Expr(std::move(columns));
}

}  // namespace kivsql::detail
