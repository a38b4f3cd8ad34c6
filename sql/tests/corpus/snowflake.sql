SELECT "Mixed Case", a::VARIANT, TRY_CAST(b AS NUMBER(10,2)), $$dollar$$ FROM db.sch.t QUALIFY row_number() OVER (PARTITION BY a ORDER BY b) = 1;
SELECT * EXCLUDE (a) FROM t;
SELECT iff(a > 0, 1, 0), zeroifnull(b) FROM t SAMPLE_TABLE;
