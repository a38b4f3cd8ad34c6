// ALTER SCHEMA and ALTER TYPE: renames, owners and a type's values and attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kivsql/alter_table.h"
#include "kivsql/data_type.h"
#include "kivsql/drop.h"
#include "kivsql/ident.h"
#include "kivsql/value.h"

namespace kivsql {

// ALTER SCHEMA name {RENAME TO new | OWNER TO role}
struct AlterSchema {
  Ident name;
  std::variant<RenameTo, OwnerTo> action;
  friend bool operator==(const AlterSchema&, const AlterSchema&) = default;
};

// ADD VALUE [IF NOT EXISTS] 'v' [{BEFORE | AFTER} 'w'], of an enum type
struct AddEnumValue {
  bool if_not_exists = false;
  Value value;
  std::optional<Value> neighbor;
  bool before = false;  // of the neighbor; else after it
  friend bool operator==(const AddEnumValue&, const AddEnumValue&) = default;
};

// RENAME VALUE 'old' TO 'new'
struct RenameEnumValue {
  Value old_value;
  Value new_value;
  friend bool operator==(const RenameEnumValue&, const RenameEnumValue&) = default;
};

// RENAME ATTRIBUTE a TO b [CASCADE | RESTRICT], of a composite type
struct RenameAttribute {
  Ident old_name;
  Ident new_name;
  DropBehavior behavior = DropBehavior::None;
  friend bool operator==(const RenameAttribute&, const RenameAttribute&) = default;
};

// ADD ATTRIBUTE a type [CASCADE | RESTRICT]
struct AddAttribute {
  Ident name;
  DataType type;
  DropBehavior behavior = DropBehavior::None;
  friend bool operator==(const AddAttribute&, const AddAttribute&) = default;
};

// DROP ATTRIBUTE [IF EXISTS] a [CASCADE | RESTRICT]
struct DropAttribute {
  bool if_exists = false;
  Ident name;
  DropBehavior behavior = DropBehavior::None;
  friend bool operator==(const DropAttribute&, const DropAttribute&) = default;
};

// ALTER ATTRIBUTE a [SET DATA] TYPE t [CASCADE | RESTRICT]
struct AlterAttributeType {
  Ident name;
  bool set_data = false;
  DataType type;
  DropBehavior behavior = DropBehavior::None;
  friend bool operator==(const AlterAttributeType&, const AlterAttributeType&) = default;
};

using AlterTypeAction =
    std::variant<AddEnumValue, RenameEnumValue, RenameTo, OwnerTo, SetSchema, RenameAttribute,
                 AddAttribute, DropAttribute, AlterAttributeType>;

// ALTER TYPE name action [, action ...]; only attribute actions come in lists.
struct AlterType {
  ObjectName name;
  std::vector<AlterTypeAction> actions;
  friend bool operator==(const AlterType&, const AlterType&) = default;
};

}  // namespace kivsql
