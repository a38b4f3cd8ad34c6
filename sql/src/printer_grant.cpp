// GRANT, REVOKE and COMMENT ON.

#include "printer_internal.h"

namespace kivsql::detail {

void Printer::print(const Grant& g) {
  out_ += g.revoke ? "REVOKE " : "GRANT ";
  if (!g.option_for.empty()) {
    out_ += g.option_for;
    out_ += ' ';
  }
  list(g.privileges, [&](const Privilege& p) {
    list(
        p.words, [&](const Ident& word) { ident(word); }, " ");
    if (!p.columns.empty()) {
      out_ += ' ';
      parenthesized_idents(p.columns);
    }
  });
  if (g.on) {
    out_ += " ON ";
    if (!g.object_type.empty()) {
      out_ += g.object_type;
      out_ += ' ';
    }
    list(g.objects, [&](const ObjectReference& r) { print(r); });
  }
  out_ += g.revoke ? " FROM " : " TO ";
  if (!g.grantee_type.empty()) {
    out_ += g.grantee_type;
    out_ += ' ';
  }
  idents(g.grantees);
  if (!g.with_option.empty()) {
    out_ += " WITH ";
    out_ += g.with_option;
  }
  if (g.granted_by) {
    out_ += " GRANTED BY ";
    ident(*g.granted_by);
  }
  switch (g.behavior) {
    case RevokeBehavior::None: break;
    case RevokeBehavior::Cascade: out_ += " CASCADE"; break;
    case RevokeBehavior::Restrict: out_ += " RESTRICT"; break;
  }
}

void Printer::print(const ObjectReference& r) {
  object_name(r.name);
  if (!r.has_params) return;
  out_ += '(';
  list(r.params, [&](const RoutineParam& p) {
    if (!p.mode.empty()) {
      out_ += p.mode;
      out_ += ' ';
    }
    if (p.name) {
      ident(*p.name);
      out_ += ' ';
    }
    data_type(p.type);
  });
  out_ += ')';
}

void Printer::print(const CommentOn& c) {
  out_ += "COMMENT ON ";
  out_ += c.object_type;
  out_ += ' ';
  print(c.object);
  if (c.on_table) {
    out_ += c.on_domain ? " ON DOMAIN " : " ON ";
    object_name(*c.on_table);
  }
  out_ += " IS ";
  expr(c.comment);
}

}  // namespace kivsql::detail
