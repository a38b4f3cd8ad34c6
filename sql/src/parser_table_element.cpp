// PostgreSQL's parts of a table definition: LIKE, OF and PARTITION OF, the
// clauses after the columns, constraint attributes, foreign key actions,
// generated columns and EXCLUDE; shared by CREATE TABLE and ALTER TABLE.

#include <cctype>

#include "parser_internal.h"

namespace kivsql::detail {
namespace {

std::string upper(std::string_view word) {
  std::string out(word);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// PostgreSQL's CREATE TABLE t OF type and CREATE TABLE t PARTITION OF parent.
void Parser::parse_table_of(CreateTable& create) {
  if (at(Keyword::Of) && at(TokenKind::Word, 1)) {
    advance();
    create.of_type = parse_object_name();
  } else if (at(Keyword::Partition) && at(Keyword::Of, 1)) {
    pos_ += 2;
    create.partition_of = parse_object_name();
  }
}

// FOR VALUES IN (...) | FOR VALUES FROM (...) TO (...) |
// FOR VALUES WITH (MODULUS m, REMAINDER r) | DEFAULT
PartitionBound Parser::parse_partition_bound() {
  PartitionBound bound;
  if (accept(Keyword::Default)) return bound;
  expect(Keyword::For);
  expect(Keyword::Values);
  if (accept(Keyword::In)) {
    bound.kind = PartitionBoundKind::In;
    bound.values = parse_parenthesized_exprs();
  } else if (accept(Keyword::From)) {
    bound.kind = PartitionBoundKind::Range;
    bound.values = parse_parenthesized_exprs();
    expect(Keyword::To);
    bound.upper = parse_parenthesized_exprs();
  } else if (accept(Keyword::With)) {
    bound.kind = PartitionBoundKind::Hash;
    expect(TokenKind::LParen);
    if (!accept_word("MODULUS")) fail_expected("MODULUS");
    bound.modulus = parse_expr();
    expect(TokenKind::Comma);
    if (!accept_word("REMAINDER")) fail_expected("REMAINDER");
    bound.remainder = parse_expr();
    expect(TokenKind::RParen);
  } else {
    fail_expected("IN, FROM or WITH after FOR VALUES");
  }
  return bound;
}

// The clauses after the columns, in any order: INHERITS (...), PARTITION BY,
// USING method, WITH (...), WITHOUT OIDS, ON COMMIT ..., TABLESPACE name.
void Parser::parse_postgres_table_clauses(CreateTable& create) {
  while (true) {
    if (at_word("INHERITS") && at(TokenKind::LParen, 1)) {
      pos_ += 2;
      do create.inherits.push_back(parse_object_name());
      while (accept(TokenKind::Comma));
      expect(TokenKind::RParen);
    } else if (at(Keyword::Partition) && at(Keyword::By, 1)) {
      pos_ += 2;
      create.partition_by = parse_partition_by();
    } else if (!create.access_method && accept(Keyword::Using)) {
      create.access_method = parse_ident();
    } else if (at(Keyword::With) && at(TokenKind::LParen, 1)) {
      advance();
      create.storage_parameters = parse_storage_parameters();
    } else if (at(Keyword::Without) && at_word("OIDS", 1)) {
      pos_ += 2;
      create.without_oids = true;
    } else if (at(Keyword::On) && at(Keyword::Commit, 1)) {
      pos_ += 2;
      create.on_commit = parse_on_commit();
    } else if (accept_word("TABLESPACE")) {
      create.tablespace = parse_ident();
    } else {
      return;
    }
  }
}

// After ON COMMIT: DROP | DELETE ROWS | PRESERVE ROWS
OnCommit Parser::parse_on_commit() {
  if (accept(Keyword::Drop)) return OnCommit::Drop;
  if (accept_sequence({Keyword::Delete, Keyword::Rows})) return OnCommit::DeleteRows;
  if (accept_word("PRESERVE")) {
    expect(Keyword::Rows);
    return OnCommit::PreserveRows;
  }
  fail_expected("DROP, DELETE ROWS or PRESERVE ROWS after ON COMMIT");
}

// AS query WITH [NO] DATA: whether CREATE TABLE AS fills the table.
void Parser::parse_with_data(CreateTable& create) {
  if (!at(Keyword::With)) return;
  if (at(Keyword::Data, 1)) {
    pos_ += 2;
    create.with_data = true;
  } else if (at(Keyword::No, 1) && at(Keyword::Data, 2)) {
    pos_ += 3;
    create.with_data = false;
  }
}

// {RANGE | LIST | HASH} (key, ...), after PARTITION BY
PartitionBy Parser::parse_partition_by() {
  PartitionBy partition;
  if (accept(Keyword::Range))
    partition.strategy = PartitionStrategy::Range;
  else if (accept(Keyword::List))
    partition.strategy = PartitionStrategy::List;
  else if (accept_word("HASH"))
    partition.strategy = PartitionStrategy::Hash;
  else
    fail_expected("RANGE, LIST or HASH after PARTITION BY");
  partition.keys = parse_parenthesized_exprs();
  return partition;
}

// (name [= value], ...) of WITH (...), SET (...) and RESET (...)
std::vector<StorageParameter> Parser::parse_storage_parameters() {
  expect(TokenKind::LParen);
  std::vector<StorageParameter> parameters;
  do {
    StorageParameter parameter;
    parameter.name = parse_object_name();
    if (accept(TokenKind::Eq)) parameter.value = parse_expr();
    parameters.push_back(std::move(parameter));
  } while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
  return parameters;
}

// LIKE source [{INCLUDING | EXCLUDING} property] ...
TableLike Parser::parse_table_like() {
  expect(Keyword::Like);
  TableLike like;
  like.source = parse_object_name();
  while (at(Keyword::Including) || at(Keyword::Excluding)) {
    TableLikeOption option;
    option.including = advance().is(Keyword::Including);
    if (!at(TokenKind::Word)) fail_expected("what LIKE includes or excludes");
    option.property = upper(advance().source);
    like.options.push_back(std::move(option));
  }
  return like;
}

// [NULLS [NOT] DISTINCT] after UNIQUE
NullsDistinct Parser::parse_nulls_distinct() {
  if (!accept(Keyword::Nulls)) return NullsDistinct::Unspecified;
  const bool negated = accept(Keyword::Not);
  expect(Keyword::Distinct);
  return negated ? NullsDistinct::NotDistinct : NullsDistinct::Distinct;
}

// [MATCH FULL | PARTIAL | SIMPLE] [ON DELETE action] [ON UPDATE action], in
// any order.
ReferentialActions Parser::parse_referential_actions() {
  ReferentialActions actions;
  while (true) {
    if (accept(Keyword::Match)) {
      actions.match = parse_foreign_key_match();
      continue;
    }
    if (!at(Keyword::On) || !(at(Keyword::Delete, 1) || at(Keyword::Update, 1))) break;
    advance();
    if (accept(Keyword::Delete)) {
      actions.on_delete = parse_referential_action(&actions.on_delete_columns);
    } else {
      advance();
      actions.on_update = parse_referential_action(nullptr);
    }
  }
  return actions;
}

// After MATCH: FULL | PARTIAL | SIMPLE
ForeignKeyMatch Parser::parse_foreign_key_match() {
  if (accept(Keyword::Full)) return ForeignKeyMatch::Full;
  if (accept_word("PARTIAL")) return ForeignKeyMatch::Partial;
  if (accept_word("SIMPLE")) return ForeignKeyMatch::Simple;
  fail_expected("FULL, PARTIAL or SIMPLE after MATCH");
}

// NO ACTION | RESTRICT | CASCADE | SET NULL [(cols)] | SET DEFAULT [(cols)];
// only ON DELETE, which passes `columns`, names the columns to set.
ReferentialAction Parser::parse_referential_action(std::vector<Ident>* columns) {
  if (accept_sequence({Keyword::No, Keyword::Action})) return ReferentialAction::NoAction;
  if (accept(Keyword::Restrict)) return ReferentialAction::Restrict;
  if (accept(Keyword::Cascade)) return ReferentialAction::Cascade;
  if (!accept(Keyword::Set)) fail_expected("NO ACTION, RESTRICT, CASCADE, SET NULL or SET DEFAULT");
  ReferentialAction action = ReferentialAction::SetNull;
  if (accept(Keyword::Default))
    action = ReferentialAction::SetDefault;
  else
    expect(Keyword::Null);
  if (columns && at(TokenKind::LParen)) *columns = parse_parenthesized_idents();
  return action;
}

// After GENERATED: {ALWAYS | BY DEFAULT} AS IDENTITY [(sequence options)],
// or ALWAYS AS (expr) [STORED].
void Parser::parse_generated_column(ColumnOption& option) {
  option.generated_always = parse_generated_when();
  expect(Keyword::As);
  if (accept(Keyword::Identity)) {
    option.kind = ColumnOptionKind::GeneratedIdentity;
    if (at(TokenKind::LParen)) option.sequence_options = parse_sequence_options();
    return;
  }
  option.kind = ColumnOptionKind::Generated;
  expect(TokenKind::LParen);
  option.expr = parse_expr();
  expect(TokenKind::RParen);
  if (accept(Keyword::Stored))
    option.storage = GeneratedStorage::Stored;
  else if (accept_word("VIRTUAL"))
    option.storage = GeneratedStorage::Virtual;
}

// ALWAYS (true) or BY DEFAULT (false), after GENERATED.
bool Parser::parse_generated_when() {
  if (accept(Keyword::Always)) return true;
  expect(Keyword::By);
  expect(Keyword::Default);
  return false;
}

// (START WITH 1 INCREMENT BY 1 NO MAXVALUE CACHE 10 CYCLE ...): an identity
// column's sequence options, each a keyword or two with a value or none.
std::vector<SequenceOption> Parser::parse_sequence_options() {
  expect(TokenKind::LParen);
  std::vector<SequenceOption> options;
  while (!accept(TokenKind::RParen)) options.push_back(parse_sequence_option());
  return options;
}

SequenceOption Parser::parse_sequence_option() {
  if (!at(TokenKind::Word)) fail_expected("a sequence option");
  SequenceOption option;
  if (accept(Keyword::No)) {
    if (!at(TokenKind::Word)) fail_expected("MINVALUE, MAXVALUE or CYCLE after NO");
    option.name = "NO " + upper(advance().source);
    return option;
  }
  option.name = upper(advance().source);
  if (option.name == "START" || option.name == "RESTART") {
    if (accept(Keyword::With)) option.name += " WITH";
  } else if (option.name == "INCREMENT") {
    if (accept(Keyword::By)) option.name += " BY";
  } else if (option.name == "OWNED") {
    expect(Keyword::By);
    option.name += " BY";
  } else if (option.name == "SEQUENCE") {
    if (!accept_word("NAME")) fail_expected("NAME after SEQUENCE");
    option.name += " NAME";
  }
  // CYCLE has no value; RESTART has one only when a number follows.
  const bool takes_value = option.name != "CYCLE" && option.name != "RESTART";
  if (takes_value || (option.name == "RESTART" && !at(TokenKind::RParen) && !at(TokenKind::Word)))
    option.value = parse_expr();
  return option;
}

// [NOT] DEFERRABLE, INITIALLY {DEFERRED | IMMEDIATE}, NOT VALID and
// NO INHERIT and [NOT] ENFORCED, in any order, after a constraint.
void Parser::parse_constraint_attributes(ConstraintAttributes& attributes) {
  while (true) {
    if (accept(Keyword::Deferrable)) {
      attributes.deferrable = Deferrable::Deferrable;
    } else if (at(Keyword::Not) && at(Keyword::Deferrable, 1)) {
      pos_ += 2;
      attributes.deferrable = Deferrable::NotDeferrable;
    } else if (accept_word("INITIALLY")) {
      if (accept(Keyword::Deferred))
        attributes.initially = InitiallyDeferred::Deferred;
      else if (accept(Keyword::Immediate))
        attributes.initially = InitiallyDeferred::Immediate;
      else
        fail_expected("DEFERRED or IMMEDIATE after INITIALLY");
    } else if (at(Keyword::Not) && at_word("VALID", 1)) {
      pos_ += 2;
      attributes.not_valid = true;
    } else if (at(Keyword::No) && at_word("INHERIT", 1)) {
      pos_ += 2;
      attributes.no_inherit = true;
    } else if (accept_word("ENFORCED")) {
      attributes.enforced = true;
    } else if (at(Keyword::Not) && at_word("ENFORCED", 1)) {
      pos_ += 2;
      attributes.enforced = false;
    } else {
      return;
    }
  }
}

// After EXCLUDE: [USING method] (element WITH operator, ...) [WHERE (pred)]
void Parser::parse_exclusion_constraint(TableConstraint& constraint) {
  constraint.kind = TableConstraintKind::Exclude;
  if (accept(Keyword::Using)) constraint.index_method = parse_ident();
  expect(TokenKind::LParen);
  do {
    ExclusionElement element;
    element.expr = parse_expr();
    expect(Keyword::With);
    // The operator as written, one token or OPERATOR(schema.op).
    int depth = 0;
    while (!at(TokenKind::Eof) &&
           (depth > 0 || (!at(TokenKind::Comma) && !at(TokenKind::RParen)))) {
      if (at(TokenKind::LParen)) ++depth;
      if (at(TokenKind::RParen)) --depth;
      element.op += advance().source;
    }
    if (element.op.empty()) fail_expected("an operator after WITH");
    constraint.elements.push_back(std::move(element));
  } while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
  parse_include_columns(constraint);
  if (accept(Keyword::Where)) constraint.check = parse_expr();
}

}  // namespace kivsql::detail

namespace kivsql::detail {

// The columns of PRIMARY KEY or UNIQUE: (a, b [WITHOUT OVERLAPS]), or in
// ALTER TABLE ... ADD, USING INDEX name.
void Parser::parse_key_columns(TableConstraint& constraint) {
  if (at(Keyword::Using) && at(Keyword::Index, 1)) {
    pos_ += 2;
    constraint.using_index = parse_ident();
    return;
  }
  constraint.columns = parse_key_column_list(constraint.without_overlaps, false);
  parse_include_columns(constraint);
}

// [INCLUDE (cols)]: columns an index carries without keying on them.
void Parser::parse_include_columns(TableConstraint& constraint) {
  if (at_word("INCLUDE") && at(TokenKind::LParen, 1)) {
    advance();
    constraint.include = parse_parenthesized_idents();
  }
}

// (a, b) of a key, where PostgreSQL's temporal keys mark the period column:
// a primary or unique key after it, (a, b WITHOUT OVERLAPS), a foreign key
// before it, (a, PERIOD b). Sets `temporal` when the mark is there.
std::vector<Ident> Parser::parse_key_column_list(bool& temporal, bool foreign) {
  expect(TokenKind::LParen);
  std::vector<Ident> columns;
  do {
    if (foreign && at_word("PERIOD") && at(TokenKind::Word, 1)) {
      advance();
      temporal = true;
    }
    columns.push_back(parse_ident());
    if (!foreign && at(Keyword::Without) && at_word("OVERLAPS", 1)) {
      pos_ += 2;
      temporal = true;
    }
  } while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
  return columns;
}

}  // namespace kivsql::detail
