// Statements: the query, INSERT, UPDATE, DELETE, CREATE TABLE / VIEW, DROP,
// EXPLAIN and ALTER; anything else is a parse error.

#include "parser_internal.h"

namespace kivsql::detail {
namespace {

// A column's dotted name as an expression: a is an Ident, t.a compound.
Expr name_expr(std::vector<Ident> name) {
  if (name.size() == 1) return Expr(std::move(name.front()));
  return Expr(CompoundIdentifier{std::move(name)});
}

}  // namespace

bool Parser::at_query_start(std::size_t ahead) const {
  return at(Keyword::Select, ahead) || at(Keyword::With, ahead) || at(Keyword::Values, ahead) ||
         (dialect_.from_first && at(Keyword::From, ahead)) ||
         (at(Keyword::Table, ahead) && at(TokenKind::Word, ahead + 1));
}

Statement Parser::parse_statement() {
  Statement statement;
  parse_statement(statement);
  return statement;
}

// The common statements are read in place: a statement is large, and moving
// it out of each function that builds it is a sizeable share of reading a
// short one.
void Parser::parse_statement(Statement& statement) {
  if ((at_query_start() && !at(Keyword::With)) || at(TokenKind::LParen)) {
    DepthGuard guard(*this);
    parse_query(std::get<Query>(statement.node));
  } else if (at(Keyword::Insert)) {
    DepthGuard guard(*this);
    advance();
    parse_insert(statement.node.emplace<Insert>(), InsertVerb::Insert);
  } else if (at(Keyword::Update)) {
    DepthGuard guard(*this);
    advance();
    parse_update(statement.node.emplace<Update>());
  } else if (at(Keyword::Delete)) {
    DepthGuard guard(*this);
    advance();
    parse_delete(statement.node.emplace<Delete>());
  } else {
    statement = parse_other_statement();
  }
}

Statement Parser::parse_other_statement() {
  DepthGuard guard(*this);
  // Queries, INSERT, UPDATE and DELETE are read in place, above.
  if (at(Keyword::With)) return parse_with_statement();
  if (dialect_.replace_into && at(Keyword::Replace) && at(Keyword::Into, 1)) {
    advance();
    return Statement{parse_insert(InsertVerb::Replace)};
  }
  if (accept(Keyword::Create)) return parse_create();
  if (accept(Keyword::Drop)) return Statement{parse_drop()};
  if (accept(Keyword::Explain)) return Statement{parse_explain()};
  if (accept(Keyword::Truncate)) return Statement{parse_truncate()};
  if (accept(Keyword::Alter)) {
    if (std::optional<Statement> object = parse_alter_object()) return std::move(*object);
    return Statement{parse_alter()};
  }
  if (std::optional<Statement> utility = parse_utility_statement()) return std::move(*utility);
  fail_expected("an SQL statement");
}

// WITH ... and then a query, or an INSERT, UPDATE, DELETE or MERGE reading the CTEs.
Statement Parser::parse_with_statement() {
  DepthGuard guard(*this);  // the level parse_query counts for a query's WITH
  With with = parse_with();
  if (accept(Keyword::Insert)) {
    Insert insert = parse_insert(InsertVerb::Insert);
    insert.with = std::move(with);
    return Statement{std::move(insert)};
  }
  if (accept(Keyword::Update)) {
    Update update = parse_update();
    update.with = std::move(with);
    return Statement{std::move(update)};
  }
  if (accept(Keyword::Delete)) {
    Delete del = parse_delete();
    del.with = std::move(with);
    return Statement{std::move(del)};
  }
  if (accept(Keyword::Merge)) {
    Merge merge = parse_merge();
    merge.with = std::move(with);
    return Statement{std::move(merge)};
  }
  if (at(Keyword::With)) fail_expected("a query after WITH");
  Query query = parse_query();
  query.with = std::move(with);
  return Statement{std::move(query)};
}

Insert Parser::parse_insert(InsertVerb verb) {
  Insert insert;
  parse_insert(insert, verb);
  return insert;
}

void Parser::parse_insert(Insert& insert, InsertVerb verb) {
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
  // PostgreSQL's INSERT INTO t AS alias: the name ON CONFLICT's clauses see.
  if (accept(Keyword::As)) insert.alias = parse_ident();
  if (at(Keyword::Partition) && at(TokenKind::LParen, 1)) {
    advance();
    insert.partition = parse_parenthesized_exprs();
  }
  if (at(TokenKind::LParen) && !at_query_start(1)) parse_insert_columns(insert);
  if (accept_word("OVERRIDING")) {
    if (accept(Keyword::System))
      insert.overriding = InsertOverriding::System;
    else if (accept(Keyword::User))
      insert.overriding = InsertOverriding::User;
    else
      fail_expected("SYSTEM or USER after OVERRIDING");
    expect(Keyword::Value);
  }
  if (at(Keyword::Default) && at(Keyword::Values, 1)) {
    pos_ += 2;
    insert.default_values = true;
  } else {
    insert.source = parse_query();
  }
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
}

// (a, b), or with PostgreSQL's fields and subscripts, (a, d.r, b[1:2]): then
// every column goes to `column_paths` as the expression that reads it.
void Parser::parse_insert_columns(Insert& insert) {
  expect(TokenKind::LParen);
  std::vector<Ident> name;
  do {
    Box<Expr> part = parse_assignment_column(name);
    if (!part && name.size() == 1 && insert.column_paths.empty()) {
      insert.columns.push_back(std::move(name.front()));
      continue;
    }
    for (Ident& column : insert.columns) insert.column_paths.push_back(Expr(std::move(column)));
    insert.columns.clear();
    insert.column_paths.push_back(part ? part.take() : name_expr(std::move(name)));
  } while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
}

// After ON CONFLICT: [(cols) [WHERE pred] | ON CONSTRAINT name]
// DO NOTHING | DO UPDATE SET ... The columns are those of a unique index, so
// each may be an expression: ON CONFLICT ((lower(email))).
OnConflict Parser::parse_on_conflict() {
  OnConflict conflict;
  if (at(TokenKind::LParen)) {
    conflict.columns = parse_parenthesized_exprs();
    if (accept(Keyword::Where)) conflict.index_predicate = parse_expr();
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
    if (at(TokenKind::LParen)) {
      // PostgreSQL's (a, b) = (1, 2): several columns set from one row.
      advance();
      Tuple columns;
      do {
        Box<Expr> part = parse_assignment_column(a.target);
        columns.elements.push_back(part ? part.take() : name_expr(std::move(a.target)));
      } while (accept(TokenKind::Comma));
      expect(TokenKind::RParen);
      a.target.clear();
      a.target_expr = Expr(std::move(columns));
    } else {
      a.target_expr = parse_assignment_column(a.target);
      if (a.target_expr) a.target.clear();
    }
    expect(TokenKind::Eq);
    a.value = parse_expr();
    assignments.push_back(std::move(a));
  } while (accept(TokenKind::Comma));
  return assignments;
}

// A column an assignment sets, a or t.a, read into `name`; with PostgreSQL's
// subscripts and fields, a part of one, e[1] or e[1].f, returned as the
// expression that reads it (empty for a plain name).
Box<Expr> Parser::parse_assignment_column(std::vector<Ident>& name) {
  name.clear();
  name.push_back(parse_ident());
  while (accept(TokenKind::Period)) name.push_back(parse_ident());
  if (!at(TokenKind::LBracket)) return {};
  Expr column = name_expr(std::move(name));
  while (true) {
    if (accept(TokenKind::LBracket)) {
      column = parse_subscript(std::move(column));
    } else if (accept(TokenKind::Period)) {
      column = Expr(FieldAccess{std::move(column), parse_ident()});
    } else {
      return column;
    }
  }
}

// [WHERE {cond | CURRENT OF cursor}] of UPDATE and DELETE.
void Parser::parse_dml_where(Box<Expr>& selection, std::optional<Ident>& current_of) {
  if (!accept(Keyword::Where)) return;
  if (at(Keyword::Current) && at(Keyword::Of, 1)) {
    pos_ += 2;
    current_of = parse_ident();
    return;
  }
  selection = parse_boxed_expr();
}

std::vector<SelectItem> Parser::parse_returning() {
  std::vector<SelectItem> items;
  if (!dialect_.returning || !accept(Keyword::Returning)) return items;
  do parse_select_item(items.emplace_back());
  while (accept(TokenKind::Comma));
  return items;
}

Update Parser::parse_update() {
  Update update;
  parse_update(update);
  return update;
}

void Parser::parse_update(Update& update) {
  // PostgreSQL's UPDATE ONLY t leaves the tables inheriting from t alone.
  update.only = at(Keyword::Only) && !at(Keyword::Set, 1) && accept(Keyword::Only);
  parse_table_with_joins(update.table);
  expect(Keyword::Set);
  update.assignments = parse_assignments();
  if (accept(Keyword::From)) {
    do parse_table_with_joins(update.from.emplace_back());
    while (accept(TokenKind::Comma));
  }
  parse_dml_where(update.selection, update.current_of);
  update.returning = parse_returning();
}

Delete Parser::parse_delete() {
  Delete del;
  parse_delete(del);
  return del;
}

void Parser::parse_delete(Delete& del) {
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
  del.only = at(Keyword::Only) && at(TokenKind::Word, 1) && !at(Keyword::Where, 1) &&
             !at(Keyword::Using, 1) && !at(Keyword::Returning, 1) && accept(Keyword::Only);
  do parse_table_with_joins(del.from.emplace_back());
  while (accept(TokenKind::Comma));
  if (accept(Keyword::Using)) {
    do parse_table_with_joins(del.using_.emplace_back());
    while (accept(TokenKind::Comma));
  }
  parse_dml_where(del.selection, del.current_of);
  // MySQL's DELETE ... ORDER BY ... LIMIT n deletes the first n rows only.
  if (dialect_.id == DialectId::MySql) {
    if (accept_sequence({Keyword::Order, Keyword::By})) del.order_by = parse_order_by_list();
    if (accept(Keyword::Limit)) del.limit = parse_expr();
  }
  del.returning = parse_returning();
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
  // PostgreSQL's CREATE UNLOGGED TABLE, kept out of the write-ahead log.
  if (temporary == Temporary::No && at(Keyword::Unlogged) && at(Keyword::Table, 1)) {
    pos_ += 2;
    CreateTable create = parse_create_table(or_replace, temporary);
    create.unlogged = true;
    return Statement{std::move(create)};
  }
  if (!transient) {
    const bool materialized = temporary == Temporary::No && accept(Keyword::Materialized);
    const bool recursive = !materialized && at(Keyword::Recursive) && at(Keyword::View, 1) &&
                           accept(Keyword::Recursive);
    if (accept(Keyword::View)) {
      CreateView view = parse_create_view(or_replace, materialized);
      view.temporary = temporary;
      view.recursive = recursive;
      return Statement{std::move(view)};
    }
    if (materialized) fail_expected("VIEW");
    if (temporary == Temporary::No && at_create_trigger())
      return Statement{parse_create_trigger(or_replace)};
    if (temporary == Temporary::No && !or_replace && at_role_kind())
      return Statement{parse_create_role()};
    if (std::optional<Statement> object = parse_create_object(or_replace, temporary))
      return std::move(*object);
  }
  fail_expected(temporary == Temporary::No && !transient ? "TABLE or VIEW after CREATE" : "TABLE");
}

CreateTable Parser::parse_create_table(bool or_replace, Temporary temporary) {
  CreateTable create;
  create.or_replace = or_replace;
  create.temporary = temporary;
  create.if_not_exists = accept_sequence({Keyword::If, Keyword::Not, Keyword::Exists});
  create.name = parse_object_name();
  parse_table_of(create);
  if (at(TokenKind::LParen) && at(TokenKind::Word, 1) &&
      (at(TokenKind::Comma, 2) || at(TokenKind::RParen, 2)) && !at_query_start(1) &&
      !create.of_type && !create.partition_of) {
    // (a, b) AS query: a column holds a type, so a name alone is a rename.
    create.column_names = parse_parenthesized_idents();
  } else if (at(TokenKind::LParen) && !at_query_start(1)) {
    advance();
    if (accept(TokenKind::RParen))
      create.empty_element_list = true;
    else
      parse_table_elements(create);
  }
  if (create.partition_of) create.partition_bound = parse_partition_bound();
  parse_table_options(create.options);
  parse_postgres_table_clauses(create);
  if (accept(Keyword::As)) {
    create.query = parse_query();
    parse_with_data(create);
  } else if (create.columns.empty() && create.constraints.empty() && create.likes.empty() &&
             !create.empty_element_list && !create.of_type && !create.partition_of) {
    if (at_query_start() || at(TokenKind::LParen)) {
      create.query = parse_query();
      parse_with_data(create);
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

// The parenthesized list of columns, LIKE clauses and constraints, after
// its opening parenthesis; consumes the closing one.
void Parser::parse_table_elements(CreateTable& create) {
  do {
    if (at(Keyword::Constraint) || at(Keyword::Primary) || at(Keyword::Foreign) ||
        at(Keyword::Check) || (at(Keyword::Unique) && at(TokenKind::LParen, 1)) ||
        (at(Keyword::Unique) && at(Keyword::Nulls, 1)) ||
        (at(Keyword::Not) && at(Keyword::Null, 1)) ||
        (at(Keyword::Exclude) && (at(Keyword::Using, 1) || at(TokenKind::LParen, 1))))
      create.constraints.push_back(parse_table_constraint());
    else if (at(Keyword::Like))
      create.likes.push_back(parse_table_like());
    else if (create.of_type || create.partition_of)
      create.columns.push_back(parse_untyped_column_def());
    else
      create.columns.push_back(parse_column_def());
  } while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
}

ColumnDef Parser::parse_column_def() {
  ColumnDef column;
  column.name = parse_ident();
  column.type = parse_data_type();
  while (parse_column_option(column.options)) {}
  return column;
}

// A column of CREATE TABLE ... OF or PARTITION OF, typed by the type or
// parent: name [WITH OPTIONS] [options].
ColumnDef Parser::parse_untyped_column_def() {
  ColumnDef column;
  column.name = parse_ident();
  column.untyped = true;
  if (at(Keyword::With) && at_word("OPTIONS", 1)) {
    pos_ += 2;
    column.with_options = true;
  }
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
    option.nulls_distinct = parse_nulls_distinct();
  } else if (accept(Keyword::References)) {
    option.kind = ColumnOptionKind::References;
    option.foreign_table = parse_object_name();
    if (at(TokenKind::LParen)) option.referred_columns = parse_parenthesized_idents();
    option.actions = parse_referential_actions();
  } else if (accept(Keyword::Check)) {
    option.kind = ColumnOptionKind::Check;
    expect(TokenKind::LParen);
    option.expr = parse_expr();
    expect(TokenKind::RParen);
  } else if (accept(Keyword::Generated)) {
    parse_generated_column(option);
  } else if (accept(Keyword::Collate)) {
    option.kind = ColumnOptionKind::Collate;
    option.setting = parse_object_name();
  } else if (at_word("COMPRESSION") && at(TokenKind::Word, 1)) {
    advance();
    option.kind = ColumnOptionKind::Compression;
    option.setting.parts.push_back(ident_from(advance()));  // pglz, lz4 or DEFAULT
  } else if (at_word("STORAGE") && at(TokenKind::Word, 1)) {
    advance();
    option.kind = ColumnOptionKind::Storage;
    option.setting.parts.push_back(ident_from(advance()));  // PLAIN, MAIN, ... or DEFAULT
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
  parse_constraint_attributes(option.attributes);
  options.push_back(std::move(option));
  return true;
}

TableConstraint Parser::parse_table_constraint() {
  TableConstraint constraint;
  if (accept(Keyword::Constraint)) constraint.name = parse_ident();
  if (accept_sequence({Keyword::Primary, Keyword::Key})) {
    constraint.kind = TableConstraintKind::PrimaryKey;
    parse_key_columns(constraint);
  } else if (accept(Keyword::Unique)) {
    constraint.kind = TableConstraintKind::Unique;
    constraint.nulls_distinct = parse_nulls_distinct();
    parse_key_columns(constraint);
  } else if (accept_sequence({Keyword::Foreign, Keyword::Key})) {
    constraint.kind = TableConstraintKind::ForeignKey;
    constraint.columns = parse_key_column_list(constraint.period, true);
    expect(Keyword::References);
    constraint.foreign_table = parse_object_name();
    if (at(TokenKind::LParen))
      constraint.referred_columns = parse_key_column_list(constraint.period, true);
    constraint.actions = parse_referential_actions();
  } else if (accept_sequence({Keyword::Not, Keyword::Null})) {
    constraint.kind = TableConstraintKind::NotNull;
    constraint.columns.push_back(parse_ident());
  } else if (accept(Keyword::Check)) {
    constraint.kind = TableConstraintKind::Check;
    expect(TokenKind::LParen);
    constraint.check = parse_expr();
    expect(TokenKind::RParen);
  } else if (accept(Keyword::Exclude)) {
    parse_exclusion_constraint(constraint);
  } else {
    fail_expected("PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK or EXCLUDE");
  }
  parse_constraint_attributes(constraint.attributes);
  return constraint;
}

CreateView Parser::parse_create_view(bool or_replace, bool materialized) {
  CreateView view;
  view.or_replace = or_replace;
  view.materialized = materialized;
  view.if_not_exists = accept_sequence({Keyword::If, Keyword::Not, Keyword::Exists});
  view.name = parse_object_name();
  if (at(TokenKind::LParen)) view.columns = parse_parenthesized_idents();
  if (at(Keyword::With) && at(TokenKind::LParen, 1)) {
    advance();
    view.options = parse_storage_parameters();
  }
  expect(Keyword::As);
  view.query = parse_query();
  view.check_option = parse_view_check_option();
  // Redshift's late-binding views, WITH NO SCHEMA BINDING.
  if (dialect_.id == DialectId::Redshift && at(Keyword::With) && at(Keyword::No, 1)) {
    pos_ += 2;
    if (!accept_word("SCHEMA") || !accept_word("BINDING")) fail_expected("SCHEMA BINDING");
    view.no_schema_binding = true;
  }
  return view;
}

// [WITH [CASCADED | LOCAL] CHECK OPTION], which makes writes through the view
// satisfy its WHERE.
ViewCheckOption Parser::parse_view_check_option() {
  if (!at(Keyword::With)) return ViewCheckOption::None;
  ViewCheckOption option = ViewCheckOption::Plain;
  if (at(Keyword::Check, 1)) {
    advance();
  } else if (at_word("CASCADED", 1) && at(Keyword::Check, 2)) {
    pos_ += 2;
    option = ViewCheckOption::Cascaded;
  } else if (at(Keyword::Local, 1) && at(Keyword::Check, 2)) {
    pos_ += 2;
    option = ViewCheckOption::Local;
  } else {
    return ViewCheckOption::None;
  }
  expect(Keyword::Check);
  expect(Keyword::Option);
  return option;
}

Drop Parser::parse_drop() {
  Drop drop;
  // MySQL's DROP TEMPORARY TABLE, which leaves permanent tables alone.
  drop.temporary = dialect_.id == DialectId::MySql && at(Keyword::Temporary) &&
                   at(Keyword::Table, 1) && accept(Keyword::Temporary);
  drop.object_type = parse_object_type();
  drop.concurrently = drop.object_type == ObjectType::Index && accept_word("CONCURRENTLY");
  drop.if_exists = accept_sequence({Keyword::If, Keyword::Exists});
  parse_drop_targets(drop);
  drop.behavior = parse_drop_behavior();
  return drop;
}

Explain Parser::parse_explain() {
  Explain explain;
  // SQLite's EXPLAIN QUERY PLAN, the plan in outline.
  explain.query_plan = dialect_.id == DialectId::Sqlite && at(Keyword::Query) &&
                       at_word("PLAN", 1) && accept(Keyword::Query) && accept_word("PLAN");
  // PostgreSQL's EXPLAIN (ANALYZE, COSTS OFF) ...; EXPLAIN (SELECT 1) explains a
  // parenthesized query.
  if (at(TokenKind::LParen) && at(TokenKind::Word, 1) && !at_query_start(1))
    explain.options = parse_explain_options();
  explain.analyze = accept(Keyword::Analyze);
  explain.verbose = accept(Keyword::Verbose);
  explain.statement = parse_statement();
  return explain;
}

// (name [value], ...) after EXPLAIN; ON, OFF and FORMAT's JSON are names.
std::vector<ExplainOption> Parser::parse_explain_options() {
  expect(TokenKind::LParen);
  std::vector<ExplainOption> options;
  do {
    ExplainOption option;
    option.name = parse_ident();
    if (at(Keyword::On))
      option.value = Expr(ident_from(advance()));
    else if (!at(TokenKind::Comma) && !at(TokenKind::RParen))
      option.value = parse_expr();
    options.push_back(std::move(option));
  } while (accept(TokenKind::Comma));
  expect(TokenKind::RParen);
  return options;
}

}  // namespace kivsql::detail
