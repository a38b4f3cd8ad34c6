// Transaction control: BEGIN, START TRANSACTION, COMMIT, ROLLBACK, SAVEPOINT,
// RELEASE, and the two-phase PREPARE TRANSACTION / COMMIT PREPARED.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kivsql/expr.h"

namespace kivsql {

// One characteristic of a transaction, as BEGIN and SET TRANSACTION take them.
enum class TransactionMode : std::uint8_t {
  ReadUncommitted,  // ISOLATION LEVEL READ UNCOMMITTED
  ReadCommitted,    // ISOLATION LEVEL READ COMMITTED
  RepeatableRead,   // ISOLATION LEVEL REPEATABLE READ
  Serializable,     // ISOLATION LEVEL SERIALIZABLE
  ReadOnly,         // READ ONLY
  ReadWrite,        // READ WRITE
  Deferrable,       // DEFERRABLE
  NotDeferrable,    // NOT DEFERRABLE
};

enum class TransactionVerb : std::uint8_t {
  Begin,               // BEGIN
  StartTransaction,    // START TRANSACTION
  Commit,              // COMMIT
  End,                 // END, PostgreSQL's COMMIT
  Rollback,            // ROLLBACK [TO [SAVEPOINT] s]
  Abort,               // ABORT, PostgreSQL's ROLLBACK
  Savepoint,           // SAVEPOINT s
  Release,             // RELEASE [SAVEPOINT] s
  PrepareTransaction,  // PREPARE TRANSACTION 'id'
  CommitPrepared,      // COMMIT PREPARED 'id'
  RollbackPrepared,    // ROLLBACK PREPARED 'id'
};

// The optional word after the verb: BEGIN WORK, COMMIT TRANSACTION.
enum class TransactionWord : std::uint8_t { None, Work, Transaction };

enum class TransactionChain : std::uint8_t { None, Chain, NoChain };  // AND [NO] CHAIN

struct Transaction {
  TransactionVerb verb = TransactionVerb::Begin;
  TransactionWord word = TransactionWord::None;
  std::string behavior;  // SQLite BEGIN {DEFERRED | IMMEDIATE | EXCLUSIVE}, upper case
  std::vector<TransactionMode> modes;
  TransactionChain chain = TransactionChain::None;
  std::optional<Ident> savepoint;  // SAVEPOINT s, RELEASE s, ROLLBACK TO s
  bool savepoint_keyword = false;  // RELEASE SAVEPOINT s, ROLLBACK TO SAVEPOINT s
  Box<Expr> id;                    // the prepared transaction's id, a string
  friend bool operator==(const Transaction&, const Transaction&) = default;
};

}  // namespace kivsql
