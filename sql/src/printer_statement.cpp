// Statements: the query, INSERT, UPDATE, DELETE, CREATE TABLE / VIEW, DROP
// and EXPLAIN.

#include <variant>

#include "kiv_support/stack.h"
#include "printer_internal.h"

namespace kivsql::detail {

void Printer::statement(const Statement& s) {
  std::visit([&](const auto& node) { print(node); }, s.node);
}

void Printer::print(const Insert& i) {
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
  if (!i.partition.empty()) {
    out_ += " PARTITION (";
    exprs(i.partition);
    out_ += ')';
  }
  if (!i.columns.empty()) {
    out_ += ' ';
    parenthesized_idents(i.columns);
  }
  out_ += ' ';
  query(*i.source);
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
    out_ += ' ';
    parenthesized_idents(c.columns);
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

void Printer::print(const Update& u) {
  out_ += "UPDATE ";
  print(u.table);
  out_ += " SET ";
  assignments(u.assignments);
  if (!u.from.empty()) {
    out_ += " FROM ";
    list(u.from, [&](const TableWithJoins& t) { print(t); });
  }
  if (u.selection) {
    out_ += " WHERE ";
    expr(*u.selection);
  }
  returning(u.returning);
}

void Printer::print(const Delete& d) {
  out_ += "DELETE ";
  if (!d.tables.empty()) {
    list(d.tables, [&](const ObjectName& n) { object_name(n); });
    out_ += ' ';
  }
  keyword_if(d.from_keyword, "FROM ");
  list(d.from, [&](const TableWithJoins& t) { print(t); });
  if (!d.using_.empty()) {
    out_ += " USING ";
    list(d.using_, [&](const TableWithJoins& t) { print(t); });
  }
  if (d.selection) {
    out_ += " WHERE ";
    expr(*d.selection);
  }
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
  out_ += "TABLE ";
  keyword_if(c.if_not_exists, "IF NOT EXISTS ");
  object_name(c.name);
  if (!c.columns.empty() || !c.constraints.empty()) {
    out_ += " (";
    list(c.columns, [&](const ColumnDef& d) { print(d); });
    if (!c.columns.empty() && !c.constraints.empty()) out_ += ", ";
    list(c.constraints, [&](const TableConstraint& t) { print(t); });
    out_ += ')';
  }
  // ENGINE = MergeTree, ORDER BY x: each option with or without its '=', as
  // written.
  for (const TableOption& o : c.options) {
    out_ += ' ';
    out_ += o.name;
    out_ += o.equals ? " = " : " ";
    expr(o.value);
  }
  if (c.query) {
    out_ += " AS ";
    query(*c.query);
  }
}

void Printer::print(const ColumnDef& c) {
  ident(c.name);
  out_ += ' ';
  data_type(c.type);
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
    case ColumnOptionKind::Unique: out_ += "UNIQUE"; break;
    case ColumnOptionKind::References: references(o.foreign_table, o.referred_columns); break;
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
  }
}

void Printer::print(const TableConstraint& c) {
  constraint_name(c.name);
  switch (c.kind) {
    case TableConstraintKind::PrimaryKey: out_ += "PRIMARY KEY ("; break;
    case TableConstraintKind::Unique: out_ += "UNIQUE ("; break;
    case TableConstraintKind::ForeignKey: out_ += "FOREIGN KEY ("; break;
    case TableConstraintKind::Check:
      out_ += "CHECK (";
      expr(*c.check);
      out_ += ')';
      return;
  }
  idents(c.columns);
  out_ += ')';
  if (c.kind == TableConstraintKind::ForeignKey) {
    out_ += ' ';
    references(c.foreign_table, c.referred_columns);
  }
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
  out_ += "VIEW ";
  keyword_if(v.if_not_exists, "IF NOT EXISTS ");
  object_name(v.name);
  if (!v.columns.empty()) {
    out_ += ' ';
    parenthesized_idents(v.columns);
  }
  out_ += " AS ";
  query(*v.query);
  keyword_if(v.no_schema_binding, " WITH NO SCHEMA BINDING");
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
  keyword_if(e.analyze, "ANALYZE ");
  keyword_if(e.verbose, "VERBOSE ");
  // EXPLAIN EXPLAIN ... nests statements, which have no stack check of
  // their own.
  kiv_support::run_with_sufficient_stack([&] { statement(*e.statement); });
}

}  // namespace kivsql::detail
