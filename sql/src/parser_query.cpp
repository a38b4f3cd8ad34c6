// Queries: WITH, set operations, SELECT and its clauses, FROM items and joins.

#include "parser_internal.h"

namespace kivsql::detail {

// --- Queries -----------------------------------------------------------------

Query Parser::parse_query() {
  DepthGuard guard(*this);
  Query query;
  if (at(Keyword::With)) query.with = parse_with();
  query.body = parse_set_expr(0);
  if (accept_sequence({Keyword::Order, Keyword::By})) query.order_by = parse_order_by_list();
  parse_limit_offset(query);
  if (at(Keyword::Fetch)) query.fetch = parse_fetch();
  // ClickHouse's SETTINGS name = value, ... closing a query.
  if (dialect_.id == DialectId::ClickHouse && accept(Keyword::Settings)) {
    do {
      Setting setting;
      setting.name = parse_ident();
      expect(TokenKind::Eq);
      setting.value = parse_expr();
      query.settings.push_back(std::move(setting));
    } while (accept(TokenKind::Comma));
  }
  return query;
}

void Parser::parse_limit_offset(Query& query) {
  for (int clause = 0; clause < 2; ++clause) {
    if (!query.limit && accept(Keyword::Limit)) {
      Expr first = parse_expr();
      if (dialect_.limit_comma && accept(TokenKind::Comma)) {
        query.offset = std::move(first);
        query.limit = parse_expr();
        query.limit_comma = true;
        return;
      }
      query.limit = std::move(first);
      // ClickHouse's LIMIT n BY a, b: n rows for each value of a, b.
      if (dialect_.id == DialectId::ClickHouse && accept(Keyword::By))
        query.limit_by = parse_expr_list();
    } else if (!query.offset && accept(Keyword::Offset)) {
      query.offset = parse_expr();
      if (accept(Keyword::Row))
        query.offset_rows = OffsetRows::Row;
      else if (accept(Keyword::Rows))
        query.offset_rows = OffsetRows::Rows;
    }
  }
}

Fetch Parser::parse_fetch() {
  expect(Keyword::Fetch);
  Fetch fetch;
  if (accept(Keyword::Next))
    fetch.next = true;
  else
    expect(Keyword::First);
  if (!at(Keyword::Row) && !at(Keyword::Rows)) {
    fetch.quantity = parse_subexpr(kPrecAnd);
    fetch.percent = accept(Keyword::Percent);
  }
  if (accept(Keyword::Row))
    fetch.rows = false;
  else
    expect(Keyword::Rows);
  if (accept_sequence({Keyword::With, Keyword::Ties}))
    fetch.with_ties = true;
  else
    expect(Keyword::Only);
  return fetch;
}

With Parser::parse_with() {
  expect(Keyword::With);
  With with;
  with.recursive = accept(Keyword::Recursive);
  do with.ctes.push_back(parse_cte());
  while (accept(TokenKind::Comma));
  return with;
}

Cte Parser::parse_cte() {
  Cte cte;
  cte.alias.name = parse_ident();
  if (at(TokenKind::LParen)) cte.alias.columns = parse_parenthesized_idents();
  expect(Keyword::As);
  if (accept(Keyword::Materialized)) {
    cte.materialized = CteMaterialization::Materialized;
  } else if (accept_sequence({Keyword::Not, Keyword::Materialized})) {
    cte.materialized = CteMaterialization::NotMaterialized;
  }
  expect(TokenKind::LParen);
  cte.query = parse_query();
  expect(TokenKind::RParen);
  return cte;
}

SetExpr Parser::parse_set_expr(int precedence) {
  SetExpr left = parse_set_primary();
  while (true) {
    SetOperator op;
    int op_precedence;
    const Token& t = peek();
    if (t.is(Keyword::Union)) {
      op = SetOperator::Union;
      op_precedence = 10;
    } else if (t.is(Keyword::Except)) {
      op = SetOperator::Except;
      op_precedence = 10;
    } else if (t.is(Keyword::Minus) && dialect_.minus_operator) {
      op = SetOperator::Minus;
      op_precedence = 10;
    } else if (t.is(Keyword::Intersect)) {
      op = SetOperator::Intersect;
      op_precedence = 20;
    } else {
      break;
    }
    if (op_precedence <= precedence) break;
    advance();
    SetOperation operation;
    operation.op = op;
    if (accept(Keyword::All))
      operation.quantifier = SetQuantifier::All;
    else if (accept(Keyword::Distinct))
      operation.quantifier = SetQuantifier::Distinct;
    operation.left = std::move(left);
    operation.right = parse_set_expr(op_precedence);
    left = std::move(operation);
  }
  return left;
}

SetExpr Parser::parse_set_primary() {
  if (at(Keyword::Select) || (dialect_.from_first && at(Keyword::From))) return parse_select();
  if (at(Keyword::Values)) return parse_values();
  if (accept(TokenKind::LParen)) {
    Box<Query> inner = parse_query();
    expect(TokenKind::RParen);
    return inner;
  }
  fail_expected("SELECT, VALUES, or a subquery in the query body");
}

Values Parser::parse_values() {
  expect(Keyword::Values);
  Values values;
  values.explicit_row = at(Keyword::Row);
  do {
    if (values.explicit_row) expect(Keyword::Row);
    values.rows.push_back(parse_parenthesized_exprs());
  } while (accept(TokenKind::Comma));
  return values;
}

Select Parser::parse_select() {
  Select select;
  if (dialect_.from_first && accept(Keyword::From)) {
    select.from_first = true;
    parse_from_list(select.from);
    if (accept(Keyword::Select)) parse_projection(select);
  } else {
    expect(Keyword::Select);
    parse_projection(select);
    if (accept(Keyword::From)) parse_from_list(select.from);
  }
  parse_select_clauses(select);
  return select;
}

void Parser::parse_from_list(std::vector<TableWithJoins>& from) {
  do from.push_back(parse_table_with_joins());
  while (accept(TokenKind::Comma));
}

// SELECT [DISTINCT ...] [TOP n] [AS STRUCT] items, after SELECT.
void Parser::parse_projection(Select& select) {
  if (accept(Keyword::Distinct)) {
    if (dialect_.distinct_on && accept(Keyword::On)) {
      select.distinct.kind = DistinctKind::On;
      select.distinct.on = parse_parenthesized_exprs();
    } else {
      select.distinct.kind = DistinctKind::Distinct;
    }
  } else if (accept(Keyword::All)) {
    select.distinct.kind = DistinctKind::All;
  }
  // TOP n, TOP (n): a column named top stays a column.
  if (dialect_.select_top && at(Keyword::Top) &&
      (at(TokenKind::Number, 1) || at(TokenKind::LParen, 1) || at(TokenKind::Placeholder, 1))) {
    advance();
    Top top;
    if (accept(TokenKind::LParen)) {
      top.parenthesized = true;
      top.quantity = parse_expr();
      expect(TokenKind::RParen);
    } else {
      top.quantity = parse_prefix();
    }
    top.percent = accept(Keyword::Percent);
    top.with_ties = accept_sequence({Keyword::With, Keyword::Ties});
    select.top = std::move(top);
  }
  // BigQuery's value tables, SELECT AS STRUCT / SELECT AS VALUE.
  if (dialect_.id == DialectId::BigQuery && at(Keyword::As)) {
    if (at(Keyword::Struct, 1))
      select.value_table_mode = ValueTableMode::AsStruct;
    else if (at(Keyword::Value, 1))
      select.value_table_mode = ValueTableMode::AsValue;
    if (select.value_table_mode != ValueTableMode::None) pos_ += 2;
  }
  do select.projection.push_back(parse_select_item());
  while (accept(TokenKind::Comma));
}

// The clauses after FROM: WHERE, GROUP BY, HAVING, WINDOW, QUALIFY, ...
void Parser::parse_select_clauses(Select& select) {
  while (at(Keyword::Lateral) && at_word("VIEW", 1))
    select.lateral_views.push_back(parse_lateral_view());
  if (dialect_.prewhere && accept_word("PREWHERE")) select.prewhere = parse_expr();
  if (accept(Keyword::Where)) select.selection = parse_expr();
  if (dialect_.connect_by) parse_hierarchical_query(select);
  if (accept_sequence({Keyword::Group, Keyword::By})) parse_group_by(select.group_by);
  if (accept(Keyword::Having)) select.having = parse_expr();
  for (int clause = 0; clause < 2; ++clause) {
    if (select.windows.empty() && accept(Keyword::Window)) {
      do {
        NamedWindow w;
        w.name = parse_ident();
        expect(Keyword::As);
        w.window = parse_window_type();
        select.windows.push_back(std::move(w));
      } while (accept(TokenKind::Comma));
    } else if (!select.qualify && dialect_.qualify && accept(Keyword::Qualify)) {
      select.qualify = parse_expr();
    }
  }
  if (dialect_.hive_sort_clauses) {
    if (accept_sequence({Keyword::Cluster, Keyword::By})) select.cluster_by = parse_expr_list();
    if (accept_sequence({Keyword::Distribute, Keyword::By}))
      select.distribute_by = parse_expr_list();
    if (accept_sequence({Keyword::Sort, Keyword::By})) select.sort_by = parse_order_by_list();
  }
}

// Oracle [START WITH cond] CONNECT BY cond, in either order.
void Parser::parse_hierarchical_query(Select& select) {
  for (int clause = 0; clause < 2; ++clause) {
    if (!select.start_with && accept_sequence({Keyword::Start, Keyword::With})) {
      select.start_with = parse_expr();
    } else if (!select.connect_by && accept_sequence({Keyword::Connect, Keyword::By})) {
      select.connect_by = parse_expr();
    }
  }
}

void Parser::parse_group_by(GroupBy& group_by) {
  if (dialect_.group_by_all && at(Keyword::All) && !at(TokenKind::LParen, 1)) {
    advance();
    group_by.all = true;
  } else {
    do group_by.exprs.push_back(parse_group_by_item());
    while (accept(TokenKind::Comma));
  }
  if (!dialect_.group_by_with_modifiers) return;
  // Not in ClickHouse, which has the WITH modifiers but no trailing GROUPING SETS.
  if (dialect_.id != DialectId::ClickHouse && at(Keyword::Grouping) && at(Keyword::Sets, 1)) {
    // Hive: GROUP BY a, b GROUPING SETS ((a, b), a)
    group_by.grouping_sets = parse_group_by_item();
  }
  while (at(Keyword::With)) {
    if (at(Keyword::Rollup, 1))
      group_by.modifiers.push_back(GroupByModifier::Rollup);
    else if (at(Keyword::Cube, 1))
      group_by.modifiers.push_back(GroupByModifier::Cube);
    else if (at_word("TOTALS", 1))
      group_by.modifiers.push_back(GroupByModifier::Totals);
    else
      break;
    pos_ += 2;
  }
}

LateralView Parser::parse_lateral_view() {
  advance();
  advance();
  LateralView view;
  view.outer = accept(Keyword::Outer);
  view.expr = parse_expr();
  if (at(TokenKind::Word) && !at(Keyword::As) && !reserved_for_table_alias(peek().keyword))
    view.name = parse_object_name();
  if (accept(Keyword::As)) {
    do view.columns.push_back(parse_ident());
    while (accept(TokenKind::Comma));
  }
  return view;
}

SelectItem Parser::parse_select_item() {
  SelectItem item;
  if (accept(TokenKind::Star)) {
    item.kind = SelectItemKind::Wildcard;
    parse_wildcard_options(item.options);
    return item;
  }
  if (at_qualified_wildcard()) {
    item.kind = SelectItemKind::QualifiedWildcard;
    item.qualifier = parse_wildcard_qualifier();
    parse_wildcard_options(item.options);
    return item;
  }
  item.expr = parse_expr();
  item.alias = parse_column_alias();
  return item;
}

void Parser::parse_wildcard_options(WildcardOptions& options) {
  if (dialect_.wildcard_exclude && accept(Keyword::Exclude)) {
    if (at(TokenKind::LParen))
      options.exclude = parse_parenthesized_idents();
    else
      options.exclude.push_back(parse_ident());
  }
  if (dialect_.wildcard_except && at(Keyword::Except) && at(TokenKind::LParen, 1)) {
    advance();
    options.except = parse_parenthesized_idents();
  }
  if (at(Keyword::Replace) && at(TokenKind::LParen, 1)) {
    advance();
    advance();
    do {
      ReplaceItem r;
      r.expr = parse_expr();
      expect(Keyword::As);
      r.name = parse_ident();
      options.replace.push_back(std::move(r));
    } while (accept(TokenKind::Comma));
    expect(TokenKind::RParen);
  }
  // Snowflake's * RENAME a AS b, or RENAME (a AS b, ...).
  if (dialect_.id == DialectId::Snowflake && at(Keyword::Rename)) {
    advance();
    const bool parenthesized = accept(TokenKind::LParen);
    do {
      RenameItem r;
      r.name = parse_ident();
      expect(Keyword::As);
      r.alias = parse_ident();
      options.rename.push_back(std::move(r));
    } while (parenthesized && accept(TokenKind::Comma));
    if (parenthesized) expect(TokenKind::RParen);
  }
}

std::optional<Ident> Parser::parse_column_alias() {
  if (accept(Keyword::As)) return parse_ident();
  const Token& t = peek();
  if (t.kind == TokenKind::Word &&
      (t.quote != QuoteStyle::None || !reserved_for_column_alias(t.keyword)))
    return parse_ident();
  return std::nullopt;
}

// Clause words that are not keywords everywhere, so cannot be table aliases
// in the dialects that have the clause.
bool Parser::at_dialect_clause() const {
  if (dialect_.prewhere && at_word("PREWHERE")) return true;
  if (dialect_.array_join && at(Keyword::Array) && at(Keyword::Join, 1)) return true;
  if (dialect_.positional_join && at_word("POSITIONAL") && at(Keyword::Join, 1)) return true;
  if (dialect_.connect_by && ((at(Keyword::Start) && at(Keyword::With, 1)) ||
                              (at(Keyword::Connect) && at(Keyword::By, 1))))
    return true;
  // ClickHouse's ANY / ALL before a join are join strictness, which is not
  // supported: they must not read as an alias.
  return dialect_.id == DialectId::ClickHouse && (at(Keyword::Any) || at(Keyword::All)) &&
         (at(Keyword::Join, 1) || at(Keyword::Left, 1) || at(Keyword::Right, 1) ||
          at(Keyword::Inner, 1) || at(Keyword::Full, 1));
}

std::optional<TableAlias> Parser::parse_table_alias() {
  if (at_dialect_clause()) return std::nullopt;
  const bool as = accept(Keyword::As);
  const Token& t = peek();
  if (!as && (t.kind != TokenKind::Word ||
              (t.quote == QuoteStyle::None && reserved_for_table_alias(t.keyword))))
    return std::nullopt;
  TableAlias alias;
  alias.name = parse_ident();
  if (at(TokenKind::LParen) && at(TokenKind::Word, 1)) alias.columns = parse_parenthesized_idents();
  return alias;
}

// --- FROM --------------------------------------------------------------------

TableWithJoins Parser::parse_table_with_joins() {
  TableWithJoins item;
  item.relation = parse_table_factor();
  JoinOperator op;
  bool natural = false;
  while (parse_join_operator(op, natural)) {
    Join join;
    join.op = op;
    join.relation = parse_table_factor();
    if (natural) {
      join.constraint = JoinConstraintKind::Natural;
    } else if (op != JoinOperator::Cross && op != JoinOperator::CrossApply &&
               op != JoinOperator::OuterApply && op != JoinOperator::ArrayJoin &&
               op != JoinOperator::LeftArrayJoin && op != JoinOperator::Positional) {
      if (accept(Keyword::On)) {
        join.constraint = JoinConstraintKind::On;
        join.on = parse_expr();
      } else if (accept(Keyword::Using)) {
        join.constraint = JoinConstraintKind::Using;
        join.using_columns = parse_parenthesized_idents();
      }
    }
    item.joins.push_back(std::move(join));
  }
  return item;
}

bool Parser::parse_join_operator(JoinOperator& op, bool& natural) {
  const std::size_t start = pos_;
  natural = accept(Keyword::Natural);
  auto join_with = [&](JoinOperator chosen) {
    expect(Keyword::Join);
    op = chosen;
    return true;
  };
  if (accept(Keyword::Join)) {
    op = JoinOperator::Join;
    return true;
  }
  if (accept(Keyword::Inner)) return join_with(JoinOperator::Inner);
  // MySQL's STRAIGHT_JOIN, an inner join that keeps the written order.
  if (dialect_.id == DialectId::MySql && accept(Keyword::StraightJoin)) {
    op = JoinOperator::StraightJoin;
    return true;
  }
  if (dialect_.positional_join && at_word("POSITIONAL") && at(Keyword::Join, 1)) {
    pos_ += 2;
    op = JoinOperator::Positional;
    return true;
  }
  if (dialect_.array_join) {
    const bool left_array = at(Keyword::Left) && at(Keyword::Array, 1) && at(Keyword::Join, 2);
    if (left_array || (at(Keyword::Array) && at(Keyword::Join, 1))) {
      pos_ += left_array ? 3 : 2;
      op = left_array ? JoinOperator::LeftArrayJoin : JoinOperator::ArrayJoin;
      return true;
    }
  }
  if (at(Keyword::Cross) && at(Keyword::Apply, 1)) {
    pos_ += 2;
    op = JoinOperator::CrossApply;
    return true;
  }
  if (at(Keyword::Outer) && at(Keyword::Apply, 1)) {
    pos_ += 2;
    op = JoinOperator::OuterApply;
    return true;
  }
  if (accept(Keyword::Cross)) return join_with(JoinOperator::Cross);
  if (accept(Keyword::Semi)) return join_with(JoinOperator::Semi);
  if (accept(Keyword::Anti)) return join_with(JoinOperator::Anti);
  const bool left = at(Keyword::Left);
  if (left || at(Keyword::Right)) {
    advance();
    if (accept(Keyword::Outer))
      return join_with(left ? JoinOperator::LeftOuter : JoinOperator::RightOuter);
    if (accept(Keyword::Semi))
      return join_with(left ? JoinOperator::LeftSemi : JoinOperator::RightSemi);
    if (accept(Keyword::Anti))
      return join_with(left ? JoinOperator::LeftAnti : JoinOperator::RightAnti);
    return join_with(left ? JoinOperator::Left : JoinOperator::Right);
  }
  if (accept(Keyword::Full)) {
    if (accept(Keyword::Outer)) return join_with(JoinOperator::FullOuter);
    return join_with(JoinOperator::Full);
  }
  if (natural) fail_expected("a join after NATURAL");
  pos_ = start;
  return false;
}

TableFactor Parser::parse_table_factor() {
  TableFactor factor = parse_table_factor_primary();
  while (at(TokenKind::LParen, 1) && (at(Keyword::Pivot) || at(Keyword::Unpivot))) {
    if (accept(Keyword::Pivot))
      factor = parse_pivot(std::move(factor));
    else
      factor = parse_unpivot(std::move(factor));
  }
  return factor;
}

std::vector<AliasedExpr> Parser::parse_aliased_exprs() {
  std::vector<AliasedExpr> items;
  do {
    AliasedExpr item;
    item.expr = parse_expr();
    if (accept(Keyword::As)) item.alias = parse_ident();
    items.push_back(std::move(item));
  } while (accept(TokenKind::Comma));
  return items;
}

// PIVOT (SUM(a) [AS s], ... FOR column IN (v [AS x], ...)) [alias]
TableFactor Parser::parse_pivot(TableFactor table) {
  DepthGuard guard(*this);
  Pivot pivot;
  pivot.table = std::move(table);
  expect(TokenKind::LParen);
  pivot.aggregates = parse_aliased_exprs();
  expect(Keyword::For);
  pivot.value_column = parse_subexpr(kPrecCompare);
  expect(Keyword::In);
  expect(TokenKind::LParen);
  pivot.values = parse_aliased_exprs();
  expect(TokenKind::RParen);
  expect(TokenKind::RParen);
  pivot.alias = parse_table_alias();
  return TableFactor{std::move(pivot)};
}

// UNPIVOT (value FOR name IN (a, b, ...)) [alias]
TableFactor Parser::parse_unpivot(TableFactor table) {
  DepthGuard guard(*this);
  Unpivot unpivot;
  unpivot.table = std::move(table);
  advance();  // UNPIVOT
  expect(TokenKind::LParen);
  unpivot.value = parse_ident();
  expect(Keyword::For);
  unpivot.name = parse_ident();
  expect(Keyword::In);
  expect(TokenKind::LParen);
  unpivot.columns = parse_aliased_exprs();
  expect(TokenKind::RParen);
  expect(TokenKind::RParen);
  unpivot.alias = parse_table_alias();
  return TableFactor{std::move(unpivot)};
}

// SAMPLE 0.1, SAMPLE (10), TABLESAMPLE [BERNOULLI] (10 PERCENT | 5 ROWS)
Box<TableSample> Parser::parse_table_sample() {
  TableSample sample;
  if (accept(Keyword::Tablesample)) {
    sample.tablesample_keyword = true;
  } else if (!accept(Keyword::Sample)) {
    return {};
  }
  if (at(TokenKind::Word) && at(TokenKind::LParen, 1)) sample.method = parse_ident();
  sample.parenthesized = accept(TokenKind::LParen);
  sample.quantity = parse_subexpr(kPrecCompare);
  if (accept(Keyword::Percent))
    sample.percent = true;
  else if (accept(Keyword::Rows))
    sample.rows = true;
  if (sample.parenthesized) expect(TokenKind::RParen);
  return Box<TableSample>(std::move(sample));
}

// TIMESTAMP AS OF x, VERSION AS OF n, FOR SYSTEM_TIME AS OF x
Box<TableVersion> Parser::parse_table_version() {
  TableVersion version;
  const bool as_of = dialect_.timestamp_as_of;
  if (as_of && at(Keyword::Timestamp) && at(Keyword::As, 1) && at(Keyword::Of, 2)) {
    version.kind = TableVersionKind::TimestampAsOf;
    pos_ += 3;
  } else if (as_of && at_word("VERSION") && at(Keyword::As, 1) && at(Keyword::Of, 2)) {
    version.kind = TableVersionKind::VersionAsOf;
    pos_ += 3;
  } else if (dialect_.for_system_time_as_of && at(Keyword::For) && at_word("SYSTEM_TIME", 1) &&
             at(Keyword::As, 2) && at(Keyword::Of, 3)) {
    version.kind = TableVersionKind::ForSystemTimeAsOf;
    pos_ += 4;
  } else if (dialect_.at_before_time_travel && (at(Keyword::At) || at_word("BEFORE")) &&
             at(TokenKind::LParen, 1) && at(TokenKind::Word, 2) && at(TokenKind::FatArrow, 3)) {
    version.kind = at(Keyword::At) ? TableVersionKind::At : TableVersionKind::Before;
    pos_ += 2;
    version.point_kind = parse_ident();
    advance();  // =>
    version.point = parse_expr();
    expect(TokenKind::RParen);
    return Box<TableVersion>(std::move(version));
  } else {
    return {};
  }
  version.point = parse_expr();
  return Box<TableVersion>(std::move(version));
}

TableFactor Parser::parse_table_factor_primary() {
  if (dialect_.sql_json_xml && at_document_table()) return parse_document_table();
  if (at(Keyword::Lateral) && at(TokenKind::LParen, 1)) {
    advance();
    TableFactor factor = parse_parenthesized_factor();
    Derived* derived = factor.as<Derived>();
    if (!derived) fail_expected("a subquery after LATERAL");
    derived->lateral = true;
    return factor;
  }
  if (at(TokenKind::LParen)) return parse_parenthesized_factor();
  if (at(Keyword::Values) && at(TokenKind::LParen, 1) && dialect_.hive_sort_clauses) {
    // Spark FROM VALUES (...), (...) AS v (a, b): a derived table without
    // parentheses, printed with them.
    DepthGuard guard(*this);
    Query values;
    values.body = SetExpr(parse_values());
    Derived derived;
    derived.subquery = std::move(values);
    derived.alias = parse_table_alias();
    return TableFactor{std::move(derived)};
  }
  if (at(Keyword::Unnest) && at(TokenKind::LParen, 1)) {
    advance();
    Unnest unnest;
    unnest.arrays = parse_parenthesized_exprs();
    unnest.with_ordinality = accept_sequence({Keyword::With, Keyword::Ordinality});
    unnest.alias = parse_table_alias();
    if (accept_sequence({Keyword::With, Keyword::Offset})) {
      unnest.with_offset = true;
      if (accept(Keyword::As) || (at(TokenKind::Word) && !reserved_for_table_alias(peek().keyword)))
        unnest.offset_alias = parse_ident();
    }
    return TableFactor{std::move(unnest)};
  }
  if (at(Keyword::Table) && at(TokenKind::LParen, 1)) {
    advance();
    advance();
    TableFunction function;
    function.expr = parse_expr();
    expect(TokenKind::RParen);
    function.alias = parse_table_alias();
    return TableFactor{std::move(function)};
  }
  Table table;
  table.lateral = accept(Keyword::Lateral);
  // DuckDB reads a file named by a string: FROM 'data.csv'.
  if (dialect_.id == DialectId::DuckDb && at(TokenKind::String)) {
    const Token& path = advance();
    Ident name = ident_from(path);
    name.value = parse_string_value(path).text;
    name.quote = QuoteStyle::Single;
    table.name.parts.push_back(std::move(name));
  } else {
    // TABLE is reserved: FROM table is an error, FROM "table" and s.table are not.
    if (at(Keyword::Table)) fail_expected("a table name");
    table.name = parse_object_name();
  }
  if (at(TokenKind::LParen)) table.args = parse_table_function_args();
  table.version = parse_table_version();
  table.alias = parse_table_alias();
  // ClickHouse's FINAL, which merges a table's parts before reading it.
  if (dialect_.id == DialectId::ClickHouse) table.final = accept(Keyword::Final);
  table.sample = parse_table_sample();
  // SQL Server's table hints, t WITH (NOLOCK).
  if (dialect_.id == DialectId::MsSql && at(Keyword::With) && at(TokenKind::LParen, 1)) {
    advance();
    table.hints = parse_parenthesized_exprs();
  }
  return TableFactor{std::move(table)};
}

// (query) [alias], or (a JOIN b ...) [alias]
namespace {

// Whether `factor` has an alias, looking through parentheses around one table.
bool has_alias(const TableFactor& factor) {
  if (const NestedJoin* nested = factor.as<NestedJoin>();
      nested && !nested->alias && nested->join->joins.empty())
    return has_alias(nested->join->relation);
  return std::visit(
      [](const auto& node) {
        if constexpr (requires { node.alias; })
          return node.alias.has_value();
        else
          return false;
      },
      factor.node);
}

}  // namespace

TableFactor Parser::parse_parenthesized_factor() {
  std::size_t ahead = 1;
  while (at(TokenKind::LParen, ahead)) ++ahead;
  const std::size_t start = pos_;
  const int depth = depth_;
  if (at_query_start(ahead)) {
    try {
      expect(TokenKind::LParen);
      Derived derived;
      derived.subquery = parse_query();
      expect(TokenKind::RParen);
      derived.alias = parse_table_alias();
      return TableFactor{std::move(derived)};
    } catch (const ParseFailure&) {
      // Perhaps ((SELECT ...) AS a JOIN b ...): try a parenthesised join.
      if (ahead == 1) throw;
      pos_ = start;
      depth_ = depth;
    }
  }
  DepthGuard guard(*this);
  expect(TokenKind::LParen);
  NestedJoin nested;
  nested.join = parse_table_with_joins();
  expect(TokenKind::RParen);
  const Token& after = peek();
  nested.alias = parse_table_alias();
  // (t AS a) AS b: one table in parentheses with an alias takes no second one.
  if (nested.alias && nested.join->joins.empty() && has_alias(nested.join->relation))
    fail_expected_at("no second alias for a table that has one", after);
  return TableFactor{std::move(nested)};
}

}  // namespace kivsql::detail
