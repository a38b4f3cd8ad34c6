// GRANT, REVOKE and COMMENT ON, and the object names with routine signatures
// they share.

#include <array>
#include <span>
#include <string_view>

#include "parser_internal.h"

namespace kivsql::detail {
namespace {

// The kinds of object GRANT ... ON names, longest phrase of a prefix first.
constexpr std::array<std::string_view, 19> kGrantObjectTypes = {
    "ALL TABLES IN SCHEMA",
    "ALL SEQUENCES IN SCHEMA",
    "ALL FUNCTIONS IN SCHEMA",
    "ALL PROCEDURES IN SCHEMA",
    "ALL ROUTINES IN SCHEMA",
    "FOREIGN DATA WRAPPER",
    "FOREIGN SERVER",
    "TABLE",
    "SEQUENCE",
    "DATABASE",
    "DOMAIN",
    "FUNCTION",
    "PROCEDURE",
    "ROUTINE",
    "LANGUAGE",
    "SCHEMA",
    "TABLESPACE",
    "TYPE",
    "PARAMETER",
};

// The kinds of object COMMENT ON names.
constexpr std::array<std::string_view, 37> kCommentObjectTypes = {
    "MATERIALIZED VIEW",
    "FOREIGN DATA WRAPPER",
    "FOREIGN TABLE",
    "EVENT TRIGGER",
    "TEXT SEARCH CONFIGURATION",
    "TEXT SEARCH DICTIONARY",
    "TEXT SEARCH PARSER",
    "TEXT SEARCH TEMPLATE",
    "ACCESS METHOD",
    "TABLE",
    "COLUMN",
    "VIEW",
    "INDEX",
    "SCHEMA",
    "SEQUENCE",
    "FUNCTION",
    "PROCEDURE",
    "ROUTINE",
    "AGGREGATE",
    "TYPE",
    "DOMAIN",
    "DATABASE",
    "ROLE",
    "EXTENSION",
    "TRIGGER",
    "CONSTRAINT",
    "POLICY",
    "RULE",
    "SERVER",
    "TABLESPACE",
    "COLLATION",
    "CONVERSION",
    "LANGUAGE",
    "PUBLICATION",
    "SUBSCRIPTION",
    "STATISTICS",
    "PROCEDURAL LANGUAGE",
};

// The number of words in `phrase`.
std::size_t word_count(std::string_view phrase) {
  std::size_t n = 1;
  for (char c : phrase) n += c == ' ';
  return n;
}

}  // namespace

// Whether the words ahead spell `phrase` (upper case, single spaces).
bool Parser::at_phrase(std::string_view phrase) const {
  std::size_t i = 0;
  while (!phrase.empty()) {
    const std::size_t space = phrase.find(' ');
    const std::string_view word = phrase.substr(0, space);
    if (!at_word(word, i++)) return false;
    phrase = space == std::string_view::npos ? std::string_view{} : phrase.substr(space + 1);
  }
  return true;
}

// One of `types` when its words are ahead and a name follows them; the
// phrase, consumed, or empty.
std::string Parser::accept_object_type(std::span<const std::string_view> types) {
  for (std::string_view type : types) {
    const std::size_t n = word_count(type);
    if (at_phrase(type) && at(TokenKind::Word, n) && !at(Keyword::To, n) && !at(Keyword::From, n) &&
        !at(Keyword::Is, n)) {
      pos_ += n;
      return std::string(type);
    }
  }
  return {};
}

// name [([mode] [name] type, ...)]
ObjectReference Parser::parse_object_reference() {
  ObjectReference signature;
  signature.name = parse_object_name();
  if (!at(TokenKind::LParen)) return signature;
  advance();
  signature.has_params = true;
  if (accept(TokenKind::RParen)) return signature;
  do signature.params.push_back(parse_routine_param());
  while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
  return signature;
}

RoutineParam Parser::parse_routine_param() {
  RoutineParam param;
  if (accept(Keyword::In))
    param.mode = "IN";
  else if (accept(Keyword::Out))
    param.mode = "OUT";
  else if (accept(Keyword::Inout))
    param.mode = "INOUT";
  else if (accept(Keyword::Variadic))
    param.mode = "VARIADIC";
  // A lone type, or a name and then the type: try the type first.
  const std::size_t start = pos_;
  try {
    param.type = parse_data_type();
    if (at(TokenKind::Comma) || at(TokenKind::RParen)) return param;
  } catch (const ParseFailure&) {}
  pos_ = start;
  param.name = parse_ident();
  param.type = parse_data_type();
  return param;
}

// After GRANT or REVOKE.
Grant Parser::parse_grant(bool revoke) {
  Grant grant;
  grant.revoke = revoke;
  if (revoke && at(Keyword::Option, 1) && at(Keyword::For, 2) &&
      (at(Keyword::Grant) || at_word("ADMIN"))) {
    grant.option_for = at(Keyword::Grant) ? "GRANT OPTION FOR" : "ADMIN OPTION FOR";
    pos_ += 3;
  }
  const Keyword to = revoke ? Keyword::From : Keyword::To;
  do grant.privileges.push_back(parse_privilege(to));
  while (accept(TokenKind::Comma));
  if (accept(Keyword::On)) {
    grant.on = true;
    grant.object_type = accept_object_type(kGrantObjectTypes);
    do grant.objects.push_back(parse_object_reference());
    while (accept(TokenKind::Comma));
  }
  expect(to);
  // TO GROUP r (PostgreSQL's old spelling), TO ROLE r, TO SHARE s (Snowflake).
  for (std::string_view type : {"GROUP", "ROLE", "USER", "SHARE"}) {
    if (at_word(type) && at(TokenKind::Word, 1)) {
      advance();
      grant.grantee_type = type;
      break;
    }
  }
  do grant.grantees.push_back(parse_ident());
  while (accept(TokenKind::Comma));
  if (!revoke && accept(Keyword::With)) {
    // WITH GRANT OPTION, WITH ADMIN OPTION, WITH INHERIT TRUE, ...
    grant.with_option = std::string(keyword_or_word(advance()));
    grant.with_option += ' ';
    grant.with_option += keyword_or_word(advance());
  }
  if (accept_word("GRANTED")) {
    expect(Keyword::By);
    grant.granted_by = parse_ident();
  }
  if (revoke) {
    if (accept(Keyword::Cascade))
      grant.behavior = RevokeBehavior::Cascade;
    else if (accept(Keyword::Restrict))
      grant.behavior = RevokeBehavior::Restrict;
  }
  return grant;
}

// The upper-case spelling of an unquoted word.
std::string Parser::keyword_or_word(const Token& token) const {
  if (token.kind != TokenKind::Word || token.quote != QuoteStyle::None)
    fail_expected_at("a word", token);
  std::string word(token.source);
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return word;
}

// SELECT, UPDATE (a, b), ALL PRIVILEGES, ALTER SYSTEM, or a role's name.
Privilege Parser::parse_privilege(Keyword to) {
  Privilege privilege;
  while (at(TokenKind::Word) && !at(Keyword::On) && !at(to))
    privilege.words.push_back(parse_ident());
  if (privilege.words.empty()) fail_expected("a privilege or role");
  if (at(TokenKind::LParen)) privilege.columns = parse_parenthesized_idents();
  return privilege;
}

// After COMMENT ON.
CommentOn Parser::parse_comment_on() {
  CommentOn comment;
  comment.object_type = accept_object_type(kCommentObjectTypes);
  if (comment.object_type.empty()) fail_expected("an object type after COMMENT ON");
  comment.object = parse_object_reference();
  if (accept(Keyword::On)) {
    comment.on_domain = accept_word("DOMAIN");
    comment.on_table = parse_object_name();
  }
  expect(Keyword::Is);
  comment.comment = parse_expr();
  return comment;
}

}  // namespace kivsql::detail
