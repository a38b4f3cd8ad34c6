// MERGE INTO target USING source ON cond WHEN ... THEN ...

#include "parser_internal.h"

namespace kivsql::detail {

// After MERGE.
Merge Parser::parse_merge() {
  Merge merge;
  merge.into = accept(Keyword::Into);
  if (!merge.into && dialect_.id != DialectId::BigQuery) expect(Keyword::Into);
  merge.target = parse_table_factor();
  expect(Keyword::Using);
  merge.source = parse_table_factor();
  expect(Keyword::On);
  merge.on = parse_expr();
  while (at(Keyword::When)) merge.clauses.push_back(parse_merge_clause());
  if (merge.clauses.empty()) fail_expected("WHEN");
  merge.returning = parse_returning();
  return merge;
}

// WHEN [NOT] MATCHED [BY {SOURCE | TARGET}] [AND cond] THEN action
MergeClause Parser::parse_merge_clause() {
  expect(Keyword::When);
  MergeClause clause;
  if (accept(Keyword::Not)) clause.match = MergeMatch::NotMatched;
  expect(Keyword::Matched);
  if (clause.match == MergeMatch::NotMatched && accept(Keyword::By)) {
    if (accept_word("SOURCE"))
      clause.match = MergeMatch::NotMatchedBySource;
    else if (accept_word("TARGET"))
      clause.by_target = true;
    else
      fail_expected("SOURCE or TARGET");
  }
  if (accept(Keyword::And)) clause.condition = parse_expr();
  expect(Keyword::Then);
  parse_merge_action(clause);
  return clause;
}

// A matched row can be updated or deleted, a row missing from the target
// only inserted.
void Parser::parse_merge_action(MergeClause& clause) {
  const bool target_row = clause.match != MergeMatch::NotMatched;
  if (target_row && accept(Keyword::Update)) {
    expect(Keyword::Set);
    clause.action = MergeAction::Update;
    if (accept(TokenKind::Star))
      clause.star = true;
    else
      clause.assignments = parse_assignments();
  } else if (target_row && accept(Keyword::Delete)) {
    clause.action = MergeAction::Delete;
  } else if (accept_sequence({Keyword::Do, Keyword::Nothing})) {
    clause.action = MergeAction::DoNothing;
  } else if (!target_row && accept(Keyword::Insert)) {
    clause.action = MergeAction::Insert;
    if (accept(TokenKind::Star)) {
      clause.star = true;
    } else if (accept_sequence({Keyword::Default, Keyword::Values})) {
      clause.default_values = true;
    } else {
      if (at(TokenKind::LParen)) clause.columns = parse_parenthesized_idents();
      expect(Keyword::Values);
      expect(TokenKind::LParen);
      do clause.values.push_back(parse_insert_value());
      while (accept(TokenKind::Comma));
      expect(TokenKind::RParen);
    }
  } else {
    fail_expected(target_row ? "UPDATE, DELETE or DO NOTHING" : "INSERT or DO NOTHING");
  }
}

// A value of INSERT ... VALUES: an expression, or DEFAULT, kept as the word.
Expr Parser::parse_insert_value() {
  if (at(Keyword::Default) && at_value_end(1, TokenKind::RParen))
    return Expr(ident_from(advance()));
  return parse_expr();
}

}  // namespace kivsql::detail
