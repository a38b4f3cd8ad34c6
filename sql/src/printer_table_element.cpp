// Printing PostgreSQL's parts of a table definition: the element list with
// LIKE, the clauses after it, partition bounds, foreign key actions,
// constraint attributes, identity options and EXCLUDE.

#include "printer_internal.h"

namespace kivsql::detail {

void Printer::table_elements(const CreateTable& c) {
  if (c.empty_element_list) {
    out_ += " ()";
    return;
  }
  if (c.columns.empty() && c.likes.empty() && c.constraints.empty()) return;
  out_ += " (";
  bool first = true;
  auto separate = [&] {
    if (!first) out_ += ", ";
    first = false;
  };
  for (const ColumnDef& d : c.columns) separate(), print(d);
  for (const TableLike& l : c.likes) separate(), print(l);
  for (const TableConstraint& t : c.constraints) separate(), print(t);
  out_ += ')';
}

void Printer::print(const TableLike& l) {
  out_ += "LIKE ";
  object_name(l.source);
  for (const TableLikeOption& o : l.options) {
    out_ += o.including ? " INCLUDING " : " EXCLUDING ";
    out_ += o.property;
  }
}

void Printer::postgres_table_clauses(const CreateTable& c) {
  if (!c.inherits.empty()) {
    out_ += " INHERITS (";
    list(c.inherits, [&](const ObjectName& n) { object_name(n); });
    out_ += ')';
  }
  if (c.partition_by) {
    switch (c.partition_by->strategy) {
      case PartitionStrategy::Range: out_ += " PARTITION BY RANGE ("; break;
      case PartitionStrategy::List: out_ += " PARTITION BY LIST ("; break;
      case PartitionStrategy::Hash: out_ += " PARTITION BY HASH ("; break;
    }
    exprs(c.partition_by->keys);
    out_ += ')';
  }
  if (c.access_method) {
    out_ += " USING ";
    ident(*c.access_method);
  }
  if (!c.storage_parameters.empty()) {
    out_ += " WITH ";
    storage_parameters(c.storage_parameters);
  }
  keyword_if(c.without_oids, " WITHOUT OIDS");
  switch (c.on_commit) {
    case OnCommit::None: break;
    case OnCommit::Drop: out_ += " ON COMMIT DROP"; break;
    case OnCommit::DeleteRows: out_ += " ON COMMIT DELETE ROWS"; break;
    case OnCommit::PreserveRows: out_ += " ON COMMIT PRESERVE ROWS"; break;
  }
  if (c.tablespace) {
    out_ += " TABLESPACE ";
    ident(*c.tablespace);
  }
}

void Printer::storage_parameters(const std::vector<StorageParameter>& parameters) {
  out_ += '(';
  list(parameters, [&](const StorageParameter& p) {
    object_name(p.name);
    if (!p.value) return;
    out_ += " = ";
    expr(*p.value);
  });
  out_ += ')';
}

void Printer::print(const PartitionBound& b) {
  switch (b.kind) {
    case PartitionBoundKind::Default: out_ += "DEFAULT"; return;
    case PartitionBoundKind::In:
      out_ += "FOR VALUES IN (";
      exprs(b.values);
      break;
    case PartitionBoundKind::Range:
      out_ += "FOR VALUES FROM (";
      exprs(b.values);
      out_ += ") TO (";
      exprs(b.upper);
      break;
    case PartitionBoundKind::Hash:
      out_ += "FOR VALUES WITH (MODULUS ";
      expr(*b.modulus);
      out_ += ", REMAINDER ";
      expr(*b.remainder);
      break;
  }
  out_ += ')';
}

void Printer::print(const ReferentialActions& a) {
  switch (a.match) {
    case ForeignKeyMatch::None: break;
    case ForeignKeyMatch::Full: out_ += " MATCH FULL"; break;
    case ForeignKeyMatch::Partial: out_ += " MATCH PARTIAL"; break;
    case ForeignKeyMatch::Simple: out_ += " MATCH SIMPLE"; break;
  }
  if (a.on_delete != ReferentialAction::None) {
    out_ += " ON DELETE ";
    referential_action(a.on_delete);
    if (!a.on_delete_columns.empty()) {
      out_ += ' ';
      parenthesized_idents(a.on_delete_columns);
    }
  }
  if (a.on_update != ReferentialAction::None) {
    out_ += " ON UPDATE ";
    referential_action(a.on_update);
  }
}

void Printer::referential_action(ReferentialAction action) {
  switch (action) {
    case ReferentialAction::None: break;
    case ReferentialAction::NoAction: out_ += "NO ACTION"; break;
    case ReferentialAction::Restrict: out_ += "RESTRICT"; break;
    case ReferentialAction::Cascade: out_ += "CASCADE"; break;
    case ReferentialAction::SetNull: out_ += "SET NULL"; break;
    case ReferentialAction::SetDefault: out_ += "SET DEFAULT"; break;
  }
}

void Printer::print(const ConstraintAttributes& a) {
  keyword_if(a.deferrable == Deferrable::Deferrable, " DEFERRABLE");
  keyword_if(a.deferrable == Deferrable::NotDeferrable, " NOT DEFERRABLE");
  keyword_if(a.initially == InitiallyDeferred::Deferred, " INITIALLY DEFERRED");
  keyword_if(a.initially == InitiallyDeferred::Immediate, " INITIALLY IMMEDIATE");
  keyword_if(a.not_valid, " NOT VALID");
  keyword_if(a.no_inherit, " NO INHERIT");
  if (a.enforced) out_ += *a.enforced ? " ENFORCED" : " NOT ENFORCED";
}

void Printer::nulls_distinct(NullsDistinct n) {
  keyword_if(n == NullsDistinct::Distinct, " NULLS DISTINCT");
  keyword_if(n == NullsDistinct::NotDistinct, " NULLS NOT DISTINCT");
}

// An empty list prints nothing; GENERATED ... AS IDENTITY () is never written.
void Printer::sequence_options(const std::vector<SequenceOption>& options) {
  if (options.empty()) return;
  out_ += " (";
  list(
      options,
      [&](const SequenceOption& o) {
        out_ += o.name;
        if (!o.value) return;
        out_ += ' ';
        expr(*o.value);
      },
      " ");
  out_ += ')';
}

void Printer::exclusion(const TableConstraint& c) {
  out_ += "EXCLUDE ";
  if (c.index_method) {
    out_ += "USING ";
    ident(*c.index_method);
    out_ += ' ';
  }
  out_ += '(';
  list(c.elements, [&](const ExclusionElement& e) {
    expr(e.expr);
    out_ += " WITH ";
    out_ += e.op;
  });
  out_ += ')';
  include_columns(c.include);
  if (c.check) {
    out_ += " WHERE ";
    expr(*c.check);
  }
}

}  // namespace kivsql::detail
