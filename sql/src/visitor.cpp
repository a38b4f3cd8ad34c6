#include "kivsql/visitor.h"

namespace kivsql {

VisitControl walk(const Statement&, Visitor&) { return VisitControl::Continue; }
VisitControl walk(const Query&, Visitor&) { return VisitControl::Continue; }
VisitControl walk(const Expr&, Visitor&) { return VisitControl::Continue; }
VisitControl walk_mut(Statement&, MutVisitor&) { return VisitControl::Continue; }
VisitControl walk_mut(Query&, MutVisitor&) { return VisitControl::Continue; }
VisitControl walk_mut(Expr&, MutVisitor&) { return VisitControl::Continue; }

}  // namespace kivsql
