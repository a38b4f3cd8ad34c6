// Statements: the query, INSERT, UPDATE, DELETE, CREATE TABLE / VIEW, DROP
// and EXPLAIN; anything else is a parse error.

#include "parser_internal.h"

namespace kivsql::detail {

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

}  // namespace kivsql::detail
