// Small PostgreSQL commands: LISTEN, NOTIFY, UNLISTEN, DISCARD, LOCK,
// CHECKPOINT and REFRESH MATERIALIZED VIEW.

#include "parser_internal.h"

namespace kivsql::detail {

// After NOTIFY.
Notify Parser::parse_notify() {
  Notify notify;
  notify.channel = parse_ident();
  if (accept(TokenKind::Comma)) notify.payload = parse_expr();
  return notify;
}

// After UNLISTEN.
Unlisten Parser::parse_unlisten() {
  Unlisten unlisten;
  if (!accept(TokenKind::Star)) unlisten.channel = parse_ident();
  return unlisten;
}

// After LOCK.
Lock Parser::parse_lock() {
  Lock lock;
  lock.table_keyword = accept(Keyword::Table);
  lock.only = accept(Keyword::Only);
  do lock.tables.push_back(parse_object_name());
  while (accept(TokenKind::Comma));
  if (accept(Keyword::In)) {
    // ACCESS SHARE, ROW EXCLUSIVE, SHARE UPDATE EXCLUSIVE, ...: the words up to MODE.
    while (!at(Keyword::Mode)) {
      if (!lock.mode.empty()) lock.mode += ' ';
      lock.mode += keyword_or_word(advance());
    }
    if (lock.mode.empty()) fail_expected("a lock mode");
    advance();
  }
  lock.nowait = accept(Keyword::Nowait);
  return lock;
}

// After REFRESH.
RefreshMaterializedView Parser::parse_refresh() {
  expect(Keyword::Materialized);
  expect(Keyword::View);
  RefreshMaterializedView refresh;
  refresh.concurrently = accept_word("CONCURRENTLY");
  refresh.name = parse_object_name();
  if (accept(Keyword::With)) {
    refresh.with_data = accept(Keyword::No) ? "WITH NO DATA" : "WITH DATA";
    expect(Keyword::Data);
  }
  return refresh;
}

}  // namespace kivsql::detail
