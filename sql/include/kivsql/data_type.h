// Data types as written: one kind per spelling, with precision, element types, time zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kivsql/ident.h"

namespace kivsql {

// One enumerator per spelling of a type name: INT, INTEGER and INT4 stay
// apart, and so do FLOAT, FLOAT4, FLOAT8, Float32, FLOAT64, REAL, DOUBLE and
// DOUBLE PRECISION, because callers classify types by the exact spelling.
// X(enumerator, name as printed, suffix printed after the precision).
// clang-format off
#define KIVSQL_DATA_TYPES(X) \
  /* floating point */ \
  X(Float, "FLOAT", "") X(FloatUnsigned, "FLOAT", " UNSIGNED") X(Float4, "FLOAT4", "") \
  X(Float32, "Float32", "") X(Float64, "FLOAT64", "") X(Float8, "FLOAT8", "") \
  X(Real, "REAL", "") X(RealUnsigned, "REAL", " UNSIGNED") \
  X(Double, "DOUBLE", "") X(DoubleUnsigned, "DOUBLE", " UNSIGNED") \
  X(DoublePrecision, "DOUBLE PRECISION", "") X(DoublePrecisionUnsigned, "DOUBLE PRECISION", " UNSIGNED") \
  /* exact numbers */ \
  X(Numeric, "NUMERIC", "") X(Decimal, "DECIMAL", "") X(DecimalUnsigned, "DECIMAL", " UNSIGNED") \
  X(BigNumeric, "BIGNUMERIC", "") X(BigDecimal, "BIGDECIMAL", "") \
  X(Dec, "DEC", "") X(DecUnsigned, "DEC", " UNSIGNED") \
  X(TinyInt, "TINYINT", "") X(TinyIntUnsigned, "TINYINT", " UNSIGNED") X(UTinyInt, "UTINYINT", "") \
  X(Int2, "INT2", "") X(Int2Unsigned, "INT2", " UNSIGNED") \
  X(SmallInt, "SMALLINT", "") X(SmallIntUnsigned, "SMALLINT", " UNSIGNED") X(USmallInt, "USMALLINT", "") \
  X(MediumInt, "MEDIUMINT", "") X(MediumIntUnsigned, "MEDIUMINT", " UNSIGNED") \
  X(Int, "INT", "") X(IntUnsigned, "INT", " UNSIGNED") X(Int4, "INT4", "") X(Int4Unsigned, "INT4", " UNSIGNED") \
  X(Int8, "INT8", "") X(Int8Unsigned, "INT8", " UNSIGNED") \
  X(Int16, "Int16", "") X(Int32, "Int32", "") X(Int64, "INT64", "") X(Int128, "Int128", "") X(Int256, "Int256", "") \
  X(Integer, "INTEGER", "") X(IntegerUnsigned, "INTEGER", " UNSIGNED") \
  X(HugeInt, "HUGEINT", "") X(UHugeInt, "UHUGEINT", "") \
  X(UInt8, "UInt8", "") X(UInt16, "UInt16", "") X(UInt32, "UInt32", "") X(UInt64, "UInt64", "") \
  X(UInt128, "UInt128", "") X(UInt256, "UInt256", "") \
  X(BigInt, "BIGINT", "") X(BigIntUnsigned, "BIGINT", " UNSIGNED") X(UBigInt, "UBIGINT", "") \
  X(Signed, "SIGNED", "") X(SignedInteger, "SIGNED INTEGER", "") \
  X(Unsigned, "UNSIGNED", "") X(UnsignedInteger, "UNSIGNED INTEGER", "") \
  /* text and bytes */ \
  X(Char, "CHAR", "") X(Character, "CHARACTER", "") X(CharVarying, "CHAR VARYING", "") \
  X(CharacterVarying, "CHARACTER VARYING", "") X(Varchar, "VARCHAR", "") X(Varchar2, "VARCHAR2", "") \
  X(Nchar, "NCHAR", "") X(Nvarchar, "NVARCHAR", "") X(Text, "TEXT", "") X(String, "STRING", "") \
  X(FixedString, "FixedString", "") X(Uuid, "UUID", "") \
  X(Binary, "BINARY", "") X(Varbinary, "VARBINARY", "") X(Blob, "BLOB", "") X(Bytea, "BYTEA", "") \
  X(Bytes, "BYTES", "") X(Bit, "BIT", "") X(BitVarying, "BIT VARYING", "") \
  /* others */ \
  X(Boolean, "BOOLEAN", "") X(Bool, "BOOL", "") \
  X(Date, "DATE", "") X(Date32, "Date32", "") X(Time, "TIME", "") X(Datetime, "DATETIME", "") \
  X(Datetime64, "DateTime64", "") X(Timestamp, "TIMESTAMP", "") X(TimestampNtz, "TIMESTAMP_NTZ", "") \
  X(Interval, "INTERVAL", "") X(Json, "JSON", "") X(Jsonb, "JSONB", "") X(Regclass, "REGCLASS", "") \
  X(Array, "ARRAY", "") X(Map, "MAP", "") X(Struct, "STRUCT", "") X(Tuple, "Tuple", "") \
  X(Nullable, "Nullable", "") X(LowCardinality, "LowCardinality", "") \
  X(Custom, "", "")
// clang-format on

enum class DataTypeKind : std::uint8_t {
#define KIVSQL_DATA_TYPE_ENUMERATOR(name, spelling, suffix) name,
  KIVSQL_DATA_TYPES(KIVSQL_DATA_TYPE_ENUMERATOR)
#undef KIVSQL_DATA_TYPE_ENUMERATOR
};

// The type name as printed ("DOUBLE PRECISION", "Float32"; empty for Custom),
// without precision or suffix.
std::string_view data_type_name(DataTypeKind kind);

// TIME and TIMESTAMP: how the time zone was written.
enum class TimezoneInfo : std::uint8_t {
  None,             // TIMESTAMP
  WithTimeZone,     // TIMESTAMP WITH TIME ZONE
  WithoutTimeZone,  // TIMESTAMP WITHOUT TIME ZONE
  Tz,               // TIMESTAMPTZ / TIMETZ
};

// How the element types of a composite type are written.
enum class TypeBrackets : std::uint8_t {
  None,    // ARRAY (no element type)
  Angle,   // ARRAY<INT>, MAP<K, V>, STRUCT<a INT>
  Paren,   // Array(Int32), Map(K, V), Tuple(a Int32), Nullable(T)
  Square,  // INT[] (ARRAY only; the element is params[0])
};

struct TypeParam;

// INTERVAL's field qualifier: INTERVAL DAY TO SECOND, INTERVAL YEAR.
enum class IntervalFields : std::uint8_t {
  None,
  Year,
  Month,
  Day,
  Hour,
  Minute,
  Second,
  YearToMonth,
  DayToHour,
  DayToMinute,
  DayToSecond,
  HourToMinute,
  HourToSecond,
  MinuteToSecond,
};

// Oracle VARCHAR2(10 CHAR) / VARCHAR2(10 BYTE): what a length counts.
enum class LengthUnit : std::uint8_t { None, Char, Byte };

struct DataType {
  DataTypeKind kind = DataTypeKind::Custom;
  // Precision or length, and scale: DECIMAL(10,2), VARCHAR(20), TIMESTAMP(3).
  std::optional<std::uint64_t> precision;
  std::optional<std::uint64_t> scale;
  bool length_max = false;  // VARCHAR(MAX)
  TimezoneInfo timezone = TimezoneInfo::None;
  // ARRAY, MAP, STRUCT, Tuple, Nullable, LowCardinality: element types in order.
  TypeBrackets brackets = TypeBrackets::None;
  std::vector<TypeParam> params;
  std::optional<std::uint64_t> array_size;  // INT[3]
  // Custom: the name as written, and its parenthesised modifiers printed as
  // SQL text ("10", "'UTC'"). DateTime64 keeps its time zone here too.
  ObjectName custom_name;
  std::vector<std::string> modifiers;
  LengthUnit length_unit = LengthUnit::None;
  // INTERVAL DAY TO SECOND(3): the fields, before the fractional precision.
  IntervalFields interval_fields = IntervalFields::None;

  friend bool operator==(const DataType&, const DataType&) = default;
};

// An element type of a composite type, with its field name in a STRUCT or a
// named Tuple.
struct TypeParam {
  std::optional<Ident> name;
  DataType type;

  friend bool operator==(const TypeParam&, const TypeParam&) = default;
};

// A type without precision or parameters, for trees built in code.
DataType make_data_type(DataTypeKind kind);

}  // namespace kivsql
