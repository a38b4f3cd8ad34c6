// Statements: the query, INSERT, UPDATE, DELETE, CREATE TABLE / VIEW, DROP
// and EXPLAIN; anything else is a parse error.

#include "parser_internal.h"

namespace kivsql::detail {

bool Parser::at_query_start(std::size_t ahead) const {
  return at(Keyword::Select, ahead) || at(Keyword::With, ahead) || at(Keyword::Values, ahead) ||
         (dialect_.from_first && at(Keyword::From, ahead));
}

Statement Parser::parse_statement() {
  DepthGuard guard(*this);
  if (at_query_start() || at(TokenKind::LParen)) return Statement{parse_query()};
  if (accept(Keyword::Insert)) return Statement{parse_insert(InsertVerb::Insert)};
  if (dialect_.replace_into && at(Keyword::Replace) && at(Keyword::Into, 1)) {
    advance();
    return Statement{parse_insert(InsertVerb::Replace)};
  }
  if (accept(Keyword::Update)) return Statement{parse_update()};
  if (accept(Keyword::Delete)) return Statement{parse_delete()};
  if (accept(Keyword::Create)) return parse_create();
  if (accept(Keyword::Drop)) return Statement{parse_drop()};
  if (accept(Keyword::Explain)) return Statement{parse_explain()};
  if (std::optional<Statement> utility = parse_utility_statement()) return std::move(*utility);
  fail_expected("an SQL statement");
}

Insert Parser::parse_insert(InsertVerb verb) {
  Insert insert;
  insert.verb = verb;
  if (verb == InsertVerb::Insert) {
    if (dialect_.insert_or_action && accept(Keyword::Or)) {
      if (accept(Keyword::Replace))
        insert.verb = InsertVerb::InsertOrReplace;
      else if (accept(Keyword::Ignore))
        insert.verb = InsertVerb::InsertOrIgnore;
      else
        fail_expected("REPLACE or IGNORE after INSERT OR");
    } else if (dialect_.id == DialectId::MySql && accept(Keyword::Ignore)) {
      // MySQL's INSERT IGNORE; SQLite spells it INSERT OR IGNORE, above.
      insert.verb = InsertVerb::InsertIgnore;
    }
  }
  insert.overwrite = accept(Keyword::Overwrite);
  insert.into_keyword = accept(Keyword::Into);
  // INTO may be left out after OVERWRITE (INSERT OVERWRITE t), and in BigQuery's INSERT t.
  if (!insert.into_keyword && !insert.overwrite && dialect_.id != DialectId::BigQuery)
    expect(Keyword::Into);
  insert.table_keyword = accept(Keyword::Table);
  insert.table = parse_object_name();
  if (at(Keyword::Partition) && at(TokenKind::LParen, 1)) {
    advance();
    insert.partition = parse_parenthesized_exprs();
  }
  if (at(TokenKind::LParen) && !at_query_start(1)) insert.columns = parse_parenthesized_idents();
  insert.source = parse_query();
  if (at(Keyword::On) && at(Keyword::Conflict, 1)) {
    pos_ += 2;
    insert.on_conflict = parse_on_conflict();
  } else if (dialect_.id == DialectId::MySql && at(Keyword::On) && at_word("DUPLICATE", 1) &&
             at(Keyword::Key, 2) && at(Keyword::Update, 3)) {
    // MySQL's upsert, ON DUPLICATE KEY UPDATE; the others spell it ON CONFLICT.
    pos_ += 4;
    insert.on_duplicate_update = parse_assignments();
  }
  insert.returning = parse_returning();
  return insert;
}

// After ON CONFLICT: [(cols) | ON CONSTRAINT name] DO NOTHING | DO UPDATE SET ...
OnConflict Parser::parse_on_conflict() {
  OnConflict conflict;
  if (at(TokenKind::LParen)) {
    conflict.columns = parse_parenthesized_idents();
  } else if (accept_sequence({Keyword::On, Keyword::Constraint})) {
    conflict.constraint = parse_ident();
  }
  expect(Keyword::Do);
  if (accept(Keyword::Nothing)) return conflict;
  expect(Keyword::Update);
  expect(Keyword::Set);
  conflict.action = ConflictAction::DoUpdate;
  conflict.assignments = parse_assignments();
  if (accept(Keyword::Where)) conflict.selection = parse_expr();
  return conflict;
}

std::vector<Assignment> Parser::parse_assignments() {
  std::vector<Assignment> assignments;
  do {
    Assignment a;
    a.target.push_back(parse_ident());
    while (accept(TokenKind::Period)) a.target.push_back(parse_ident());
    expect(TokenKind::Eq);
    a.value = parse_expr();
    assignments.push_back(std::move(a));
  } while (accept(TokenKind::Comma));
  return assignments;
}

std::vector<SelectItem> Parser::parse_returning() {
  std::vector<SelectItem> items;
  if (!dialect_.returning || !accept(Keyword::Returning)) return items;
  do items.push_back(parse_select_item());
  while (accept(TokenKind::Comma));
  return items;
}

Update Parser::parse_update() {
  Update update;
  update.table = parse_table_with_joins();
  expect(Keyword::Set);
  update.assignments = parse_assignments();
  if (accept(Keyword::From)) {
    do update.from.push_back(parse_table_with_joins());
    while (accept(TokenKind::Comma));
  }
  if (accept(Keyword::Where)) update.selection = parse_expr();
  update.returning = parse_returning();
  return update;
}

Delete Parser::parse_delete() {
  Delete del;
  // DELETE t FROM t JOIN u ...: the tables to delete from come first.
  if (dialect_.multi_table_delete && !at(Keyword::From)) {
    const std::size_t start = pos_;
    std::vector<ObjectName> tables;
    do tables.push_back(parse_object_name());
    while (accept(TokenKind::Comma));
    if (at(Keyword::From))
      del.tables = std::move(tables);
    else
      pos_ = start;
  }
  del.from_keyword = accept(Keyword::From);
  do del.from.push_back(parse_table_with_joins());
  while (accept(TokenKind::Comma));
  if (accept(Keyword::Using)) {
    do del.using_.push_back(parse_table_with_joins());
    while (accept(TokenKind::Comma));
  }
  if (accept(Keyword::Where)) del.selection = parse_expr();
  // MySQL's DELETE ... ORDER BY ... LIMIT n deletes the first n rows only.
  if (dialect_.id == DialectId::MySql) {
    if (accept_sequence({Keyword::Order, Keyword::By})) del.order_by = parse_order_by_list();
    if (accept(Keyword::Limit)) del.limit = parse_expr();
  }
  del.returning = parse_returning();
  return del;
}

Statement Parser::parse_create() {
  const bool or_replace = accept_sequence({Keyword::Or, Keyword::Replace});
  Temporary temporary = Temporary::No;
  if (accept(Keyword::Temp))
    temporary = Temporary::Temp;
  else if (accept(Keyword::Temporary))
    temporary = Temporary::Temporary;
  // Snowflake's CREATE TRANSIENT TABLE, a table without fail-safe storage.
  const bool transient =
      dialect_.id == DialectId::Snowflake && temporary == Temporary::No && accept_word("TRANSIENT");
  if (accept(Keyword::Table)) {
    CreateTable create = parse_create_table(or_replace, temporary);
    create.transient = transient;
    return Statement{std::move(create)};
  }
  if (!transient) {
    const bool materialized = temporary == Temporary::No && accept(Keyword::Materialized);
    if (accept(Keyword::View)) {
      CreateView view = parse_create_view(or_replace, materialized);
      view.temporary = temporary;
      return Statement{std::move(view)};
    }
    if (materialized) fail_expected("VIEW");
  }
  fail_expected(temporary == Temporary::No && !transient ? "TABLE or VIEW after CREATE" : "TABLE");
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
  parse_table_options(create.options);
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

// Storage options after the columns: ENGINE = x (MySQL, ClickHouse),
// [DEFAULT] CHARSET = x and COMMENT = 'text' (MySQL), ORDER BY / PRIMARY KEY
// expr (ClickHouse). Each is one dialect's own clause, hence the tests of ids.
void Parser::parse_table_options(std::vector<TableOption>& options) {
  const bool mysql = dialect_.id == DialectId::MySql;
  const bool clickhouse = dialect_.id == DialectId::ClickHouse;
  if (!mysql && !clickhouse) return;
  while (true) {
    TableOption option;
    if (accept_word("ENGINE")) {
      option.name = "ENGINE";
    } else if (mysql && at(Keyword::Default) && at_word("CHARSET", 1)) {
      pos_ += 2;
      option.name = "DEFAULT CHARSET";
    } else if (mysql && accept_word("CHARSET")) {
      option.name = "CHARSET";
    } else if (mysql && at(Keyword::Comment) && at(TokenKind::Eq, 1)) {
      advance();
      option.name = "COMMENT";
    } else if (clickhouse && accept_sequence({Keyword::Order, Keyword::By})) {
      option.name = "ORDER BY";
    } else if (clickhouse && accept_sequence({Keyword::Primary, Keyword::Key})) {
      option.name = "PRIMARY KEY";
    } else {
      return;
    }
    option.equals = accept(TokenKind::Eq);
    option.value = parse_expr();
    options.push_back(std::move(option));
  }
}

ColumnDef Parser::parse_column_def() {
  ColumnDef column;
  column.name = parse_ident();
  column.type = parse_data_type();
  while (parse_column_option(column.options)) {}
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
  } else if (dialect_.id == DialectId::MsSql && accept(Keyword::Identity)) {
    // SQL Server's IDENTITY [(seed, step)] column option.
    option.kind = ColumnOptionKind::Identity;
    if (at(TokenKind::LParen)) option.expr = Expr(Tuple{parse_parenthesized_exprs()});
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
  // Redshift's late-binding views, WITH NO SCHEMA BINDING.
  if (dialect_.id == DialectId::Redshift && at(Keyword::With) && at(Keyword::No, 1)) {
    pos_ += 2;
    if (!accept_word("SCHEMA") || !accept_word("BINDING")) fail_expected("SCHEMA BINDING");
    view.no_schema_binding = true;
  }
  return view;
}

Drop Parser::parse_drop() {
  Drop drop;
  // MySQL's DROP TEMPORARY TABLE, which leaves permanent tables alone.
  drop.temporary = dialect_.id == DialectId::MySql && at(Keyword::Temporary) &&
                   at(Keyword::Table, 1) && accept(Keyword::Temporary);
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
  if (accept(Keyword::Cascade))
    drop.behavior = DropBehavior::Cascade;
  else if (accept(Keyword::Restrict))
    drop.behavior = DropBehavior::Restrict;
  return drop;
}

Explain Parser::parse_explain() {
  Explain explain;
  // SQLite's EXPLAIN QUERY PLAN, the plan in outline.
  explain.query_plan = dialect_.id == DialectId::Sqlite && at(Keyword::Query) &&
                       at_word("PLAN", 1) && accept(Keyword::Query) && accept_word("PLAN");
  explain.analyze = accept(Keyword::Analyze);
  explain.verbose = accept(Keyword::Verbose);
  explain.statement = parse_statement();
  return explain;
}

}  // namespace kivsql::detail
