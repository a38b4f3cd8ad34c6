SELECT toStartOfMonth(ts), countIf(x > 0), arrayMap(x -> x * 2, arr), uniqExact(u) FROM events FINAL WHERE dt >= today() - 7;
SELECT CAST(x AS Nullable(String)), y::Int32, CAST(z AS LowCardinality(String)), CAST(w AS Array(UInt8)), CAST(v AS DateTime64(3, 'UTC')) FROM t;
SELECT "Quoted", `back`, 'esc\'aped' FROM t LIMIT 10;
SELECT toFloat64(x) AS f, Float32 FROM t;
