// Statements: the query, INSERT, UPDATE, DELETE, CREATE TABLE / VIEW, DROP
// and EXPLAIN.

#include <variant>

#include "kiv_support/stack.h"
#include "printer_internal.h"

namespace kivsql::detail {

void Printer::statement(const Statement& s) {
  std::visit([&](const auto& node) { print(node); }, s.node);
}

void Printer::with_clause(const std::optional<With>& with) {
  if (!with) return;
  out_ += with->recursive ? "WITH RECURSIVE " : "WITH ";
  list(with->ctes, [&](const Cte& c) { print(c); });
  out_ += ' ';
}

void Printer::print(const Insert& i) {
  with_clause(i.with);
  switch (i.verb) {
    case InsertVerb::Insert: out_ += "INSERT "; break;
    case InsertVerb::InsertOrReplace: out_ += "INSERT OR REPLACE "; break;
    case InsertVerb::InsertOrIgnore: out_ += "INSERT OR IGNORE "; break;
    case InsertVerb::InsertIgnore: out_ += "INSERT IGNORE "; break;
    case InsertVerb::Replace: out_ += "REPLACE "; break;
  }
  keyword_if(i.overwrite, "OVERWRITE ");
  keyword_if(i.into_keyword, "INTO ");
  keyword_if(i.table_keyword, "TABLE ");
  object_name(i.table);
  if (i.alias) {
    out_ += " AS ";
    ident(*i.alias);
  }
  if (!i.partition.empty()) {
    out_ += " PARTITION (";
    exprs(i.partition);
    out_ += ')';
  }
  if (!i.columns.empty()) {
    out_ += ' ';
    parenthesized_idents(i.columns);
  }
  if (!i.column_paths.empty()) {
    out_ += " (";
    exprs(i.column_paths);
    out_ += ')';
  }
  keyword_if(i.overriding == InsertOverriding::System, " OVERRIDING SYSTEM VALUE");
  keyword_if(i.overriding == InsertOverriding::User, " OVERRIDING USER VALUE");
  if (i.default_values) {
    out_ += " DEFAULT VALUES";
  } else {
    out_ += ' ';
    query(*i.source);
  }
  if (i.on_conflict) print(*i.on_conflict);
  if (!i.on_duplicate_update.empty()) {
    out_ += " ON DUPLICATE KEY UPDATE ";
    assignments(i.on_duplicate_update);
  }
  returning(i.returning);
}

void Printer::print(const OnConflict& c) {
  out_ += " ON CONFLICT";
  if (!c.columns.empty()) {
    out_ += " (";
    exprs(c.columns);
    out_ += ')';
  }
  if (c.index_predicate) {
    out_ += " WHERE ";
    expr(*c.index_predicate);
  }
  if (c.constraint) {
    out_ += " ON CONSTRAINT ";
    ident(*c.constraint);
  }
  if (c.action == ConflictAction::DoNothing) {
    out_ += " DO NOTHING";
    return;
  }
  out_ += " DO UPDATE SET ";
  assignments(c.assignments);
  if (c.selection) {
    out_ += " WHERE ";
    expr(*c.selection);
  }
}

void Printer::assignments(const std::vector<Assignment>& items) {
  list(items, [&](const Assignment& a) {
    if (a.target_expr)
      expr(*a.target_expr);
    else
      dotted(a.target);
    out_ += " = ";
    expr(a.value);
  });
}

void Printer::returning(const std::vector<SelectItem>& items) {
  if (items.empty()) return;
  out_ += " RETURNING ";
  list(items, [&](const SelectItem& item) { print(item); });
}

void Printer::dml_where(const Box<Expr>& selection, const std::optional<Ident>& current_of) {
  if (current_of) {
    out_ += " WHERE CURRENT OF ";
    ident(*current_of);
  } else if (selection) {
    out_ += " WHERE ";
    expr(*selection);
  }
}

void Printer::print(const Update& u) {
  with_clause(u.with);
  out_ += "UPDATE ";
  keyword_if(u.only, "ONLY ");
  print(u.table);
  out_ += " SET ";
  assignments(u.assignments);
  if (!u.from.empty()) {
    out_ += " FROM ";
    list(u.from, [&](const TableWithJoins& t) { print(t); });
  }
  dml_where(u.selection, u.current_of);
  returning(u.returning);
}

void Printer::print(const Delete& d) {
  with_clause(d.with);
  out_ += "DELETE ";
  if (!d.tables.empty()) {
    list(d.tables, [&](const ObjectName& n) { object_name(n); });
    out_ += ' ';
  }
  keyword_if(d.from_keyword, "FROM ");
  keyword_if(d.only, "ONLY ");
  list(d.from, [&](const TableWithJoins& t) { print(t); });
  if (!d.using_.empty()) {
    out_ += " USING ";
    list(d.using_, [&](const TableWithJoins& t) { print(t); });
  }
  dml_where(d.selection, d.current_of);
  if (!d.order_by.empty()) {
    out_ += " ORDER BY ";
    order_by_list(d.order_by);
  }
  if (d.limit) {
    out_ += " LIMIT ";
    expr(*d.limit);
  }
  returning(d.returning);
}

void Printer::print(const CreateTable& c) {
  out_ += "CREATE ";
  keyword_if(c.or_replace, "OR REPLACE ");
  keyword_if(c.temporary == Temporary::Temp, "TEMP ");
  keyword_if(c.temporary == Temporary::Temporary, "TEMPORARY ");
  keyword_if(c.transient, "TRANSIENT ");
  keyword_if(c.unlogged, "UNLOGGED ");
  out_ += "TABLE ";
  keyword_if(c.if_not_exists, "IF NOT EXISTS ");
  object_name(c.name);
  if (c.of_type) {
    out_ += " OF ";
    object_name(*c.of_type);
  }
  if (c.partition_of) {
    out_ += " PARTITION OF ";
    object_name(*c.partition_of);
  }
  if (!c.column_names.empty()) {
    out_ += ' ';
    parenthesized_idents(c.column_names);
  }
  table_elements(c);
  if (c.partition_bound) {
    out_ += ' ';
    print(*c.partition_bound);
  }
  // ENGINE = MergeTree, ORDER BY x: each option with or without its '=', as
  // written.
  for (const TableOption& o : c.options) {
    out_ += ' ';
    out_ += o.name;
    out_ += o.equals ? " = " : " ";
    expr(o.value);
  }
  postgres_table_clauses(c);
  if (c.query) {
    out_ += " AS ";
    query(*c.query);
  }
  if (c.with_data) out_ += *c.with_data ? " WITH DATA" : " WITH NO DATA";
}

void Printer::print(const ColumnDef& c) {
  ident(c.name);
  if (!c.untyped) {
    out_ += ' ';
    data_type(c.type);
  }
  keyword_if(c.with_options, " WITH OPTIONS");
  for (const ColumnOption& o : c.options) {
    out_ += ' ';
    print(o);
  }
}

void Printer::print(const ColumnOption& o) {
  constraint_name(o.constraint_name);
  switch (o.kind) {
    case ColumnOptionKind::Null: out_ += "NULL"; break;
    case ColumnOptionKind::NotNull: out_ += "NOT NULL"; break;
    case ColumnOptionKind::Default:
      out_ += "DEFAULT ";
      expr(*o.expr);
      break;
    case ColumnOptionKind::PrimaryKey: out_ += "PRIMARY KEY"; break;
    case ColumnOptionKind::Unique:
      out_ += "UNIQUE";
      nulls_distinct(o.nulls_distinct);
      break;
    case ColumnOptionKind::References:
      references(o.foreign_table, o.referred_columns);
      print(o.actions);
      break;
    case ColumnOptionKind::Check:
      out_ += "CHECK (";
      expr(*o.expr);
      out_ += ')';
      break;
    case ColumnOptionKind::AutoIncrement: out_ += "AUTO_INCREMENT"; break;
    case ColumnOptionKind::Autoincrement: out_ += "AUTOINCREMENT"; break;
    case ColumnOptionKind::Comment:
      out_ += "COMMENT ";
      expr(*o.expr);
      break;
    case ColumnOptionKind::Identity:
      // SQL Server's IDENTITY(1, 1): seed and step are a tuple, which brings
      // its own parentheses.
      out_ += "IDENTITY";
      if (o.expr) expr(*o.expr);
      break;
    case ColumnOptionKind::GeneratedIdentity:
      out_ +=
          o.generated_always ? "GENERATED ALWAYS AS IDENTITY" : "GENERATED BY DEFAULT AS IDENTITY";
      sequence_options(o.sequence_options);
      break;
    case ColumnOptionKind::Generated:
      out_ += o.generated_always ? "GENERATED ALWAYS AS (" : "GENERATED BY DEFAULT AS (";
      expr(*o.expr);
      out_ += ')';
      keyword_if(o.storage == GeneratedStorage::Stored, " STORED");
      keyword_if(o.storage == GeneratedStorage::Virtual, " VIRTUAL");
      break;
    case ColumnOptionKind::Collate:
      out_ += "COLLATE ";
      object_name(o.setting);
      break;
    case ColumnOptionKind::Compression:
      out_ += "COMPRESSION ";
      object_name(o.setting);
      break;
    case ColumnOptionKind::Storage:
      out_ += "STORAGE ";
      object_name(o.setting);
      break;
  }
  print(o.attributes);
}

void Printer::print(const TableConstraint& c) {
  constraint_name(c.name);
  switch (c.kind) {
    case TableConstraintKind::PrimaryKey:
      out_ += "PRIMARY KEY";
      key_columns(c);
      break;
    case TableConstraintKind::Unique:
      out_ += "UNIQUE";
      nulls_distinct(c.nulls_distinct);
      key_columns(c);
      break;
    case TableConstraintKind::ForeignKey:
      out_ += "FOREIGN KEY ";
      key_column_list(c.columns, c.period ? "PERIOD " : "", "");
      out_ += " REFERENCES ";
      object_name(c.foreign_table);
      if (!c.referred_columns.empty()) {
        out_ += ' ';
        key_column_list(c.referred_columns, c.period ? "PERIOD " : "", "");
      }
      print(c.actions);
      break;
    case TableConstraintKind::Check:
      out_ += "CHECK (";
      expr(*c.check);
      out_ += ')';
      break;
    case TableConstraintKind::Exclude: exclusion(c); break;
    case TableConstraintKind::NotNull:
      out_ += "NOT NULL ";
      ident(c.columns.front());
      break;
  }
  print(c.attributes);
}

// (a, b), or USING INDEX name, after PRIMARY KEY or UNIQUE.
void Printer::key_columns(const TableConstraint& c) {
  if (c.using_index) {
    out_ += " USING INDEX ";
    ident(*c.using_index);
    return;
  }
  out_ += ' ';
  key_column_list(c.columns, "", c.without_overlaps ? " WITHOUT OVERLAPS" : "");
  include_columns(c.include);
}

void Printer::include_columns(const std::vector<Ident>& columns) {
  if (columns.empty()) return;
  out_ += " INCLUDE ";
  parenthesized_idents(columns);
}

// (a, b) with a temporal key's mark before or after the last column.
void Printer::key_column_list(const std::vector<Ident>& columns, std::string_view before_last,
                              std::string_view after_last) {
  out_ += '(';
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out_ += ", ";
    if (i + 1 == columns.size()) out_ += before_last;
    ident(columns[i]);
  }
  out_ += after_last;
  out_ += ')';
}

void Printer::constraint_name(const std::optional<Ident>& name) {
  if (!name) return;
  out_ += "CONSTRAINT ";
  ident(*name);
  out_ += ' ';
}

void Printer::references(const ObjectName& table, const std::vector<Ident>& columns) {
  out_ += "REFERENCES ";
  object_name(table);
  if (!columns.empty()) {
    out_ += ' ';
    parenthesized_idents(columns);
  }
}

void Printer::print(const CreateView& v) {
  out_ += "CREATE ";
  keyword_if(v.or_replace, "OR REPLACE ");
  keyword_if(v.temporary == Temporary::Temp, "TEMP ");
  keyword_if(v.temporary == Temporary::Temporary, "TEMPORARY ");
  keyword_if(v.materialized, "MATERIALIZED ");
  keyword_if(v.recursive, "RECURSIVE ");
  out_ += "VIEW ";
  keyword_if(v.if_not_exists, "IF NOT EXISTS ");
  object_name(v.name);
  if (!v.columns.empty()) {
    out_ += ' ';
    parenthesized_idents(v.columns);
  }
  if (!v.options.empty()) {
    out_ += " WITH ";
    storage_parameters(v.options);
  }
  out_ += " AS ";
  query(*v.query);
  keyword_if(v.no_schema_binding, " WITH NO SCHEMA BINDING");
  switch (v.check_option) {
    case ViewCheckOption::None: break;
    case ViewCheckOption::Plain: out_ += " WITH CHECK OPTION"; break;
    case ViewCheckOption::Cascaded: out_ += " WITH CASCADED CHECK OPTION"; break;
    case ViewCheckOption::Local: out_ += " WITH LOCAL CHECK OPTION"; break;
  }
}

void Printer::print(const Drop& d) {
  out_ += "DROP ";
  keyword_if(d.temporary, "TEMPORARY ");
  out_ += object_type_spelling(d.object_type);
  out_ += ' ';
  keyword_if(d.concurrently, "CONCURRENTLY ");
  keyword_if(d.if_exists, "IF EXISTS ");
  drop_targets(d);
  drop_behavior(d.behavior);
}

void Printer::print(const Explain& e) {
  out_ += "EXPLAIN ";
  keyword_if(e.query_plan, "QUERY PLAN ");
  if (!e.options.empty()) {
    out_ += '(';
    list(e.options, [&](const ExplainOption& o) {
      ident(o.name);
      if (!o.value) return;
      out_ += ' ';
      expr(*o.value);
    });
    out_ += ") ";
  }
  keyword_if(e.analyze, "ANALYZE ");
  keyword_if(e.verbose, "VERBOSE ");
  // EXPLAIN EXPLAIN ... nests statements, which have no stack check of
  // their own.
  kiv_support::run_with_sufficient_stack([&] { statement(*e.statement); });
}

}  // namespace kivsql::detail
