#include "kivsql/parser.h"

#include <charconv>

#include "kivsql/tokenizer.h"
#include "parser_internal.h"
#include "significant_tokens.h"

namespace kivsql {
namespace detail {

bool iequals(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

DepthGuard::DepthGuard(Parser& parser) : parser_(parser) {
  if (++parser_.depth_ > kMaxNestingDepth) {
    const Token& at = parser_.peek();
    --parser_.depth_;
    throw ParseFailure{ParseError{ParseErrorKind::TooDeep,
                                  "SQL nested deeper than " + std::to_string(kMaxNestingDepth) +
                                      " levels at " + to_string(at.span.start),
                                  at.span.start}};
  }
}

Parser::Parser(std::vector<Token> tokens, const Dialect& dialect)
    : tokens_(std::move(tokens)), dialect_(dialect) {
  // The parser never looks at whitespace or comments.
  std::erase_if(tokens_, [](const Token& t) { return t.is_trivia(); });
  // The tokenizer always ends with Eof; keep that invariant for peek().
  if (tokens_.empty() || !tokens_.back().is(TokenKind::Eof)) tokens_.push_back(Token{});
}

// --- Tokens ------------------------------------------------------------------

bool Parser::at_word(std::string_view upper, std::size_t ahead) const {
  const Token& t = peek(ahead);
  return t.kind == TokenKind::Word && t.quote == QuoteStyle::None && iequals(t.source, upper);
}

bool Parser::accept_word(std::string_view upper) {
  if (!at_word(upper)) return false;
  advance();
  return true;
}

bool Parser::accept_sequence(std::initializer_list<Keyword> keywords) {
  std::size_t i = 0;
  for (Keyword k : keywords)
    if (!at(k, i++)) return false;
  pos_ += keywords.size();
  return true;
}

void Parser::expect(TokenKind kind) {
  if (!accept(kind)) fail_expected(spelling(kind));
}

void Parser::expect(Keyword keyword) {
  if (!accept(keyword)) fail_expected(keyword_spelling(keyword));
}

void Parser::fail_expected(std::string_view what) const { fail_expected_at(what, peek()); }

void Parser::fail_expected_at(std::string_view what, const Token& found) const {
  std::string message = "Expected: ";
  message += what;
  message += ", found: ";
  message += describe(found);
  message += " at ";
  message += to_string(found.span.start);
  throw ParseFailure{ParseError{ParseErrorKind::Syntax, std::move(message), found.span.start}};
}

// --- Names -------------------------------------------------------------------

Ident Parser::ident_from(const Token& token) const {
  Ident id;
  id.value = token.escaped ? token.value() : std::string(token.content());
  id.quote = token.quote;
  id.span = token.span;
  return id;
}

Ident Parser::parse_ident() {
  const Token& t = peek();
  if (t.kind != TokenKind::Word) fail_expected("an identifier");
  advance();
  return ident_from(t);
}

ObjectName Parser::parse_object_name() {
  ObjectName name;
  name.parts.push_back(parse_ident());
  while (at(TokenKind::Period) && at(TokenKind::Word, 1)) {
    advance();
    name.parts.push_back(parse_ident());
  }
  return name;
}

std::vector<Ident> Parser::parse_parenthesized_idents() {
  expect(TokenKind::LParen);
  std::vector<Ident> ids;
  do ids.push_back(parse_ident());
  while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
  return ids;
}

std::uint64_t Parser::parse_unsigned() {
  const Token& t = peek();
  std::uint64_t value = 0;
  if (t.kind == TokenKind::Number) {
    auto [end, ec] = std::from_chars(t.source.data(), t.source.data() + t.source.size(), value);
    if (ec == std::errc() && end == t.source.data() + t.source.size()) {
      advance();
      return value;
    }
  }
  fail_expected("an unsigned integer");
}

// a.*, a.b.* (only names, then ".*")
bool Parser::at_qualified_wildcard() const {
  std::size_t i = 0;
  if (!at(TokenKind::Word)) return false;
  while (at(TokenKind::Word, i) && at(TokenKind::Period, i + 1)) {
    if (at(TokenKind::Star, i + 2)) return true;
    i += 2;
  }
  return false;
}

ObjectName Parser::parse_wildcard_qualifier() {
  ObjectName name;
  while (!at(TokenKind::Star)) {
    name.parts.push_back(parse_ident());
    expect(TokenKind::Period);
  }
  expect(TokenKind::Star);
  return name;
}

// --- Entry points ------------------------------------------------------------

std::vector<Statement> Parser::parse_statements() {
  std::vector<Statement> statements;
  while (true) {
    while (accept(TokenKind::Semicolon)) {
    }
    if (at(TokenKind::Eof)) break;
    statements.push_back(parse_statement());
    if (!at(TokenKind::Eof) && !at(TokenKind::Semicolon)) fail_expected("end of statement");
  }
  return statements;
}

Expr Parser::parse_expression_only() {
  if (at(TokenKind::Eof)) fail_expected("an expression");
  return parse_expr();
}

// --- Statements --------------------------------------------------------------

bool Parser::at_query_start(std::size_t ahead) const {
  return at(Keyword::Select, ahead) || at(Keyword::With, ahead) || at(Keyword::Values, ahead);
}

Statement Parser::parse_statement() {
  DepthGuard guard(*this);
  if (at_query_start() || at(TokenKind::LParen)) return Statement{parse_query()};
  if (accept(Keyword::Insert)) return Statement{parse_insert()};
  if (accept(Keyword::Update)) return Statement{parse_update()};
  if (accept(Keyword::Delete)) return Statement{parse_delete()};
  if (accept(Keyword::Create)) return parse_create();
  if (accept(Keyword::Drop)) return Statement{parse_drop()};
  if (accept(Keyword::Explain)) return Statement{parse_explain()};
  fail_expected("an SQL statement");
}

Insert Parser::parse_insert() {
  Insert insert;
  if (accept(Keyword::Overwrite)) {
    insert.overwrite = true;
  } else {
    expect(Keyword::Into);
  }
  insert.table_keyword = accept(Keyword::Table);
  insert.table = parse_object_name();
  if (at(TokenKind::LParen) && !at_query_start(1)) insert.columns = parse_parenthesized_idents();
  insert.source = parse_query();
  return insert;
}

Update Parser::parse_update() {
  Update update;
  update.table = parse_table_with_joins();
  expect(Keyword::Set);
  do {
    Assignment a;
    a.target.push_back(parse_ident());
    while (accept(TokenKind::Period)) a.target.push_back(parse_ident());
    expect(TokenKind::Eq);
    a.value = parse_expr();
    update.assignments.push_back(std::move(a));
  } while (accept(TokenKind::Comma));
  if (accept(Keyword::From)) {
    do update.from.push_back(parse_table_with_joins());
    while (accept(TokenKind::Comma));
  }
  if (accept(Keyword::Where)) update.selection = parse_expr();
  return update;
}

Delete Parser::parse_delete() {
  Delete del;
  del.from_keyword = accept(Keyword::From);
  do del.from.push_back(parse_table_with_joins());
  while (accept(TokenKind::Comma));
  if (accept(Keyword::Using)) {
    do del.using_.push_back(parse_table_with_joins());
    while (accept(TokenKind::Comma));
  }
  if (accept(Keyword::Where)) del.selection = parse_expr();
  return del;
}

Statement Parser::parse_create() {
  const bool or_replace = accept_sequence({Keyword::Or, Keyword::Replace});
  Temporary temporary = Temporary::No;
  if (accept(Keyword::Temp)) temporary = Temporary::Temp;
  else if (accept(Keyword::Temporary)) temporary = Temporary::Temporary;
  if (accept(Keyword::Table)) return Statement{parse_create_table(or_replace, temporary)};
  if (temporary == Temporary::No) {
    const bool materialized = accept(Keyword::Materialized);
    if (accept(Keyword::View)) return Statement{parse_create_view(or_replace, materialized)};
    if (materialized) fail_expected("VIEW");
  }
  fail_expected(temporary == Temporary::No ? "TABLE or VIEW after CREATE" : "TABLE");
}

CreateTable Parser::parse_create_table(bool or_replace, Temporary temporary) {
  CreateTable create;
  create.or_replace = or_replace;
  create.temporary = temporary;
  create.if_not_exists = accept_sequence({Keyword::If, Keyword::Not, Keyword::Exists});
  create.name = parse_object_name();
  if (at(TokenKind::LParen) && !at_query_start(1)) {
    advance();
    do {
      if (at(Keyword::Constraint) || at(Keyword::Primary) || at(Keyword::Foreign) ||
          at(Keyword::Check) || (at(Keyword::Unique) && at(TokenKind::LParen, 1)))
        create.constraints.push_back(parse_table_constraint());
      else
        create.columns.push_back(parse_column_def());
    } while (accept(TokenKind::Comma));
    expect(TokenKind::RParen);
  }
  if (accept(Keyword::As)) {
    create.query = parse_query();
  } else if (create.columns.empty() && create.constraints.empty()) {
    if (at_query_start() || at(TokenKind::LParen)) {
      create.query = parse_query();
    } else {
      fail_expected("a column list or AS query");
    }
  }
  return create;
}

ColumnDef Parser::parse_column_def() {
  ColumnDef column;
  column.name = parse_ident();
  column.type = parse_data_type();
  while (parse_column_option(column.options)) {
  }
  return column;
}

bool Parser::parse_column_option(std::vector<ColumnOption>& options) {
  ColumnOption option;
  if (accept(Keyword::Constraint)) option.constraint_name = parse_ident();
  if (accept_sequence({Keyword::Not, Keyword::Null})) {
    option.kind = ColumnOptionKind::NotNull;
  } else if (accept(Keyword::Null)) {
    option.kind = ColumnOptionKind::Null;
  } else if (accept(Keyword::Default)) {
    option.kind = ColumnOptionKind::Default;
    option.expr = parse_subexpr(kPrecCompare);
  } else if (accept_sequence({Keyword::Primary, Keyword::Key})) {
    option.kind = ColumnOptionKind::PrimaryKey;
  } else if (accept(Keyword::Unique)) {
    option.kind = ColumnOptionKind::Unique;
  } else if (accept(Keyword::References)) {
    option.kind = ColumnOptionKind::References;
    option.foreign_table = parse_object_name();
    if (at(TokenKind::LParen)) option.referred_columns = parse_parenthesized_idents();
  } else if (accept(Keyword::Check)) {
    option.kind = ColumnOptionKind::Check;
    expect(TokenKind::LParen);
    option.expr = parse_expr();
    expect(TokenKind::RParen);
  } else if (accept(Keyword::AutoIncrement)) {
    option.kind = ColumnOptionKind::AutoIncrement;
  } else if (accept_word("AUTOINCREMENT")) {
    option.kind = ColumnOptionKind::Autoincrement;
  } else if (at(Keyword::Comment) && at(TokenKind::String, 1)) {
    advance();
    option.kind = ColumnOptionKind::Comment;
    option.expr = Expr(parse_string_value(advance()));
  } else {
    if (option.constraint_name) fail_expected("a column constraint");
    return false;
  }
  options.push_back(std::move(option));
  return true;
}

TableConstraint Parser::parse_table_constraint() {
  TableConstraint constraint;
  if (accept(Keyword::Constraint)) constraint.name = parse_ident();
  if (accept_sequence({Keyword::Primary, Keyword::Key})) {
    constraint.kind = TableConstraintKind::PrimaryKey;
    constraint.columns = parse_parenthesized_idents();
  } else if (accept(Keyword::Unique)) {
    constraint.kind = TableConstraintKind::Unique;
    constraint.columns = parse_parenthesized_idents();
  } else if (accept_sequence({Keyword::Foreign, Keyword::Key})) {
    constraint.kind = TableConstraintKind::ForeignKey;
    constraint.columns = parse_parenthesized_idents();
    expect(Keyword::References);
    constraint.foreign_table = parse_object_name();
    if (at(TokenKind::LParen)) constraint.referred_columns = parse_parenthesized_idents();
  } else if (accept(Keyword::Check)) {
    constraint.kind = TableConstraintKind::Check;
    expect(TokenKind::LParen);
    constraint.check = parse_expr();
    expect(TokenKind::RParen);
  } else {
    fail_expected("PRIMARY KEY, UNIQUE, FOREIGN KEY or CHECK");
  }
  return constraint;
}

CreateView Parser::parse_create_view(bool or_replace, bool materialized) {
  CreateView view;
  view.or_replace = or_replace;
  view.materialized = materialized;
  view.if_not_exists = accept_sequence({Keyword::If, Keyword::Not, Keyword::Exists});
  view.name = parse_object_name();
  if (at(TokenKind::LParen)) view.columns = parse_parenthesized_idents();
  expect(Keyword::As);
  view.query = parse_query();
  return view;
}

Drop Parser::parse_drop() {
  Drop drop;
  if (accept(Keyword::Table)) {
    drop.object_type = ObjectType::Table;
  } else if (accept(Keyword::View)) {
    drop.object_type = ObjectType::View;
  } else if (accept_sequence({Keyword::Materialized, Keyword::View})) {
    drop.object_type = ObjectType::MaterializedView;
  } else {
    fail_expected("TABLE or VIEW after DROP");
  }
  drop.if_exists = accept_sequence({Keyword::If, Keyword::Exists});
  do drop.names.push_back(parse_object_name());
  while (accept(TokenKind::Comma));
  if (accept(Keyword::Cascade)) drop.behavior = DropBehavior::Cascade;
  else if (accept(Keyword::Restrict)) drop.behavior = DropBehavior::Restrict;
  return drop;
}

Explain Parser::parse_explain() {
  Explain explain;
  explain.analyze = accept(Keyword::Analyze);
  explain.verbose = accept(Keyword::Verbose);
  explain.statement = parse_statement();
  return explain;
}

}  // namespace detail

namespace {

template <class Result, class Body>
std::expected<Result, ParseError> run_parser(std::string_view text, const Dialect& dialect,
                                             Body&& body) {
  auto tokens = detail::tokenize_significant(text, dialect);
  if (!tokens) {
    return std::unexpected(
        ParseError{ParseErrorKind::Tokenize, tokens.error().message, tokens.error().location});
  }
  try {
    detail::Parser parser(std::move(*tokens), dialect);
    return body(parser);
  } catch (detail::ParseFailure& failure) {
    return std::unexpected(std::move(failure.error));
  }
}

}  // namespace

std::expected<std::vector<Statement>, ParseError> parse_statements(std::string_view text,
                                                                   const Dialect& dialect) {
  return run_parser<std::vector<Statement>>(
      text, dialect, [](detail::Parser& p) { return p.parse_statements(); });
}

std::expected<ParsedStatements, ParseError> parse_statements_and_tokens(std::string_view text,
                                                                        const Dialect& dialect) {
  return run_parser<ParsedStatements>(text, dialect, [](detail::Parser& p) {
    std::vector<Statement> statements = p.parse_statements();
    return ParsedStatements{std::move(statements), p.take_tokens()};
  });
}

std::expected<Expr, ParseError> parse_expression(std::string_view text, const Dialect& dialect) {
  return run_parser<Expr>(text, dialect,
                          [](detail::Parser& p) { return p.parse_expression_only(); });
}

}  // namespace kivsql
