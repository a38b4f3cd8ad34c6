// Queries: WITH, set operations, SELECT and its clauses, FROM items and joins.

#include "parser_internal.h"

namespace kivsql::detail {

namespace {

bool clause_keyword(Keyword k) {
  switch (k) {
    case Keyword::Select:
    case Keyword::From:
    case Keyword::Where:
    case Keyword::Group:
    case Keyword::Having:
    case Keyword::Order:
    case Keyword::Limit:
    case Keyword::Offset:
    case Keyword::Fetch:
    case Keyword::Union:
    case Keyword::Intersect:
    case Keyword::Except:
    case Keyword::Window:
    case Keyword::Qualify:
    case Keyword::Into:
    case Keyword::On:
    case Keyword::Using:
    case Keyword::Join:
    case Keyword::With:
    case Keyword::And:
    case Keyword::Or:
    case Keyword::Is:
    case Keyword::In:
    case Keyword::Like:
    case Keyword::Ilike:
    case Keyword::Between:
    case Keyword::Then:
    case Keyword::Else:
    case Keyword::End:
    case Keyword::When:
    case Keyword::As:
    case Keyword::Set:
    case Keyword::Returning:
    case Keyword::Escape: return true;
    default: return false;
  }
}

}  // namespace

bool reserved_for_expression(Keyword k) {
  switch (k) {
    case Keyword::Select:
    case Keyword::From:
    case Keyword::Where:
    case Keyword::Group:
    case Keyword::Having:
    case Keyword::Order:
    case Keyword::Limit:
    case Keyword::Union:
    case Keyword::Intersect:
    case Keyword::Except:
    case Keyword::On:
    case Keyword::Join:
    case Keyword::And:
    case Keyword::Or:
    case Keyword::Is:
    case Keyword::In:
    case Keyword::Between:
    case Keyword::Like:
    case Keyword::Ilike:
    case Keyword::Then:
    case Keyword::Else:
    case Keyword::End:
    case Keyword::When:
    case Keyword::As:
    case Keyword::With:
    case Keyword::Distinct:
    case Keyword::Into:
    case Keyword::Qualify:
    case Keyword::Window: return true;
    default: return false;
  }
}

bool reserved_for_column_alias(Keyword k) {
  if (clause_keyword(k)) return true;
  switch (k) {
    case Keyword::Inner:
    case Keyword::Left:
    case Keyword::Right:
    case Keyword::Full:
    case Keyword::Cross:
    case Keyword::Natural:
    case Keyword::Outer:
    case Keyword::Not:
    case Keyword::Sort:
    case Keyword::Cluster:
    case Keyword::Distribute:
    case Keyword::Lateral:
    case Keyword::Values:
    case Keyword::Minus:
    case Keyword::Similar:
    case Keyword::Regexp:
    case Keyword::Rlike:
    case Keyword::Glob:
    case Keyword::Div:
    case Keyword::Xor:
    case Keyword::Collate:
    case Keyword::Settings:
    case Keyword::Format: return true;
    default: return false;
  }
}

bool reserved_for_table_alias(Keyword k) {
  if (reserved_for_column_alias(k)) return true;
  switch (k) {
    case Keyword::Semi:
    case Keyword::Anti:
    case Keyword::Apply:
    case Keyword::Final:
    case Keyword::Sample:
    case Keyword::Tablesample:
    case Keyword::Pivot:
    case Keyword::Unpivot:
    case Keyword::For:
    case Keyword::Partition:
    case Keyword::Asof:
    case Keyword::Global:
    case Keyword::StraightJoin: return true;
    default: return false;
  }
}

// --- Queries -----------------------------------------------------------------

Query Parser::parse_query() {
  DepthGuard guard(*this);
  Query query;
  if (at(Keyword::With)) query.with = parse_with();
  query.body = parse_set_expr(0);
  if (accept_sequence({Keyword::Order, Keyword::By})) query.order_by = parse_order_by_list();
  parse_limit_offset(query);
  if (at(Keyword::Fetch)) query.fetch = parse_fetch();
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
    } else if (!query.offset && accept(Keyword::Offset)) {
      query.offset = parse_expr();
      if (accept(Keyword::Row)) query.offset_rows = OffsetRows::Row;
      else if (accept(Keyword::Rows)) query.offset_rows = OffsetRows::Rows;
    }
  }
}

Fetch Parser::parse_fetch() {
  expect(Keyword::Fetch);
  Fetch fetch;
  if (accept(Keyword::Next)) fetch.next = true;
  else expect(Keyword::First);
  if (!at(Keyword::Row) && !at(Keyword::Rows)) {
    fetch.quantity = parse_subexpr(kPrecAnd);
    fetch.percent = accept(Keyword::Percent);
  }
  if (accept(Keyword::Row)) fetch.rows = false;
  else expect(Keyword::Rows);
  if (accept_sequence({Keyword::With, Keyword::Ties})) fetch.with_ties = true;
  else expect(Keyword::Only);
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
    } else if (t.is(Keyword::Minus) && dialect_.id == DialectId::Oracle) {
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
    if (accept(Keyword::All)) operation.quantifier = SetQuantifier::All;
    else if (accept(Keyword::Distinct)) operation.quantifier = SetQuantifier::Distinct;
    operation.left = std::move(left);
    operation.right = parse_set_expr(op_precedence);
    left = std::move(operation);
  }
  return left;
}

SetExpr Parser::parse_set_primary() {
  if (at(Keyword::Select)) return parse_select();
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
  expect(Keyword::Select);
  Select select;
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
  if (dialect_.select_top && accept(Keyword::Top)) {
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
  do select.projection.push_back(parse_select_item());
  while (accept(TokenKind::Comma));
  if (accept(Keyword::From)) {
    do select.from.push_back(parse_table_with_joins());
    while (accept(TokenKind::Comma));
  }
  while (at(Keyword::Lateral) && at_word("VIEW", 1)) select.lateral_views.push_back(parse_lateral_view());
  if (accept(Keyword::Where)) select.selection = parse_expr();
  if (accept_sequence({Keyword::Group, Keyword::By})) {
    if (dialect_.group_by_all && at(Keyword::All) && !at(TokenKind::LParen, 1)) {
      advance();
      select.group_by.all = true;
    } else {
      do select.group_by.exprs.push_back(parse_group_by_item());
      while (accept(TokenKind::Comma));
    }
  }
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
  return select;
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
    if (at(TokenKind::LParen)) options.exclude = parse_parenthesized_idents();
    else options.exclude.push_back(parse_ident());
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
}

std::optional<Ident> Parser::parse_column_alias() {
  if (accept(Keyword::As)) return parse_ident();
  const Token& t = peek();
  if (t.kind == TokenKind::Word &&
      (t.quote != QuoteStyle::None || !reserved_for_column_alias(t.keyword)))
    return parse_ident();
  return std::nullopt;
}

std::optional<TableAlias> Parser::parse_table_alias() {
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
               op != JoinOperator::OuterApply) {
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
    if (accept(Keyword::Semi)) return join_with(left ? JoinOperator::LeftSemi : JoinOperator::RightSemi);
    if (accept(Keyword::Anti)) return join_with(left ? JoinOperator::LeftAnti : JoinOperator::RightAnti);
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
  if (at(Keyword::Lateral) && at(TokenKind::LParen, 1)) {
    advance();
    TableFactor factor = parse_parenthesized_factor();
    Derived* derived = factor.as<Derived>();
    if (!derived) fail_expected("a subquery after LATERAL");
    derived->lateral = true;
    return factor;
  }
  if (at(TokenKind::LParen)) return parse_parenthesized_factor();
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
  table.name = parse_object_name();
  if (at(TokenKind::LParen)) table.args = parse_table_function_args();
  table.alias = parse_table_alias();
  if (dialect_.id == DialectId::ClickHouse) table.final = accept(Keyword::Final);
  if (dialect_.id == DialectId::MsSql && at(Keyword::With) && at(TokenKind::LParen, 1)) {
    advance();
    table.hints = parse_parenthesized_exprs();
  }
  return TableFactor{std::move(table)};
}

// (query) [alias], or (a JOIN b ...) [alias]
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
  nested.alias = parse_table_alias();
  return TableFactor{std::move(nested)};
}

}  // namespace kivsql::detail
