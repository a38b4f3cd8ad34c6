SELECT "Mixed Case", a::VARIANT, TRY_CAST(b AS NUMBER(10,2)), $$dollar$$ FROM db.sch.t QUALIFY row_number() OVER (PARTITION BY a ORDER BY b) = 1;
SELECT * EXCLUDE (a) FROM t;
SELECT iff(a > 0, 1, 0), zeroifnull(b) FROM t SAMPLE_TABLE;
-- Semi-structured data
SELECT v:customer.name::string AS name, v:items[0]:price::number(10,2) AS price, v['id']::int AS id FROM raw_events;
SELECT e.value:sku::string AS sku, e.index FROM orders o, LATERAL FLATTEN(input => o.payload:items) e;
SELECT f.value FROM t, TABLE(FLATTEN(input => t.arr, outer => true)) f;
SELECT PARSE_JSON(s):a, OBJECT_CONSTRUCT('a', 1, 'b', 2), ARRAY_CONSTRUCT(1, 2, 3), ARRAY_SIZE(arr), GET_PATH(v, 'a.b') FROM t;
-- Window functions and QUALIFY
SELECT * FROM events QUALIFY ROW_NUMBER() OVER (PARTITION BY user_id ORDER BY ts DESC) = 1;
SELECT user_id, ts, LAG(ts) OVER (PARTITION BY user_id ORDER BY ts) AS prev_ts, DATEDIFF('minute', LAG(ts) OVER (PARTITION BY user_id ORDER BY ts), ts) AS gap
FROM events;
SELECT region, RATIO_TO_REPORT(sales) OVER (PARTITION BY region) AS share, CONDITIONAL_TRUE_EVENT(gap > 30) OVER (PARTITION BY user_id ORDER BY ts) AS session_id FROM t;
SELECT LISTAGG(name, ', ') WITHIN GROUP (ORDER BY name) AS names, ARRAY_AGG(DISTINCT id) WITHIN GROUP (ORDER BY id) FROM t GROUP BY grp;
SELECT MEDIAN(x), APPROX_COUNT_DISTINCT(y), HLL(z), PERCENTILE_CONT(0.9) WITHIN GROUP (ORDER BY x) FROM t;
-- Dates and casts
SELECT DATE_TRUNC('month', ts) AS month, DATEADD(day, -7, CURRENT_DATE()), TO_DATE('2024-01-01'), TO_TIMESTAMP_NTZ(ts), TRY_TO_NUMBER(s) FROM t;
SELECT ts::date, ts::timestamp_ltz, CAST(x AS VARCHAR(100)), x::VARIANT, TRY_CAST(s AS INTEGER), '1'::NUMBER(38, 0), CAST(y AS FLOAT) FROM t;
SELECT IFF(a IS NULL, 0, a), NVL(a, 0), NVL2(a, 1, 0), ZEROIFNULL(b), NULLIFZERO(c), DECODE(x, 1, 'one', 2, 'two', 'other'), EQUAL_NULL(a, b) FROM t;
SELECT * FROM db.schema."MixedCase" AS m WHERE m."Id" = 1 AND m.name ILIKE 'a%' AND m.tag RLIKE '^x';
SELECT * FROM t SAMPLE (10);
SELECT * EXCLUDE (a, b) RENAME (c AS cc) FROM t;
SELECT * FROM t PIVOT (SUM(amount) FOR month IN ('JAN', 'FEB', 'MAR')) AS p;
SELECT * FROM t UNPIVOT (sales FOR month IN (jan, feb, mar));
SELECT a, b FROM t1 JOIN t2 USING (id) WHERE a BETWEEN 1 AND 10 ORDER BY a DESC NULLS LAST LIMIT 10 OFFSET 5;
SELECT TOP 10 * FROM t ORDER BY a;
-- DML
INSERT INTO target (id, v) SELECT id, v FROM staging WHERE v IS NOT NULL;
INSERT OVERWRITE INTO target SELECT * FROM staging;
UPDATE target t SET v = s.v FROM staging s WHERE t.id = s.id;
DELETE FROM target USING staging WHERE target.id = staging.id;
CREATE OR REPLACE TABLE t2 AS SELECT * FROM t1 WHERE x > 0;
CREATE OR REPLACE TRANSIENT TABLE t3 (id NUMBER(38,0), v VARIANT, ts TIMESTAMP_NTZ);
CREATE OR REPLACE VIEW v1 AS SELECT a, SUM(b) AS s FROM t GROUP BY a;
DROP TABLE IF EXISTS t2;
WITH base AS (SELECT user_id, COUNT(*) AS n FROM events GROUP BY user_id) SELECT n, COUNT(*) FROM base GROUP BY ALL ORDER BY n;
SELECT 'it''s', 'back\\slash', $$raw 'text'$$ FROM t;
-- a comment after the statement
SELECT a FROM t WHERE a IN (SELECT a FROM u) MINUS SELECT a FROM w;
SELECT SPLIT_PART(s, ',', 1), REGEXP_SUBSTR(s, '[0-9]+'), STRTOK_TO_ARRAY(s, ','), CONTAINS(s, 'x'), STARTSWITH(s, 'a') FROM t;
-- More everyday forms
SELECT v:a::string, v:"Mixed Key"::int, v:a.b[1].c, GET(v, 'a'), v['a']['b'] FROM t;
SELECT f.value:id::int FROM t, LATERAL FLATTEN(INPUT => t.v:items, RECURSIVE => TRUE, MODE => 'ARRAY') f;
SELECT DATEADD('day', 1, d), DATEDIFF(day, a, b), TIMESTAMPADD(hour, 1, ts), LAST_DAY(d), DAYNAME(d), TO_CHAR(d, 'YYYY-MM') FROM t;
SELECT COUNT_IF(x > 0), BOOLAND_AGG(ok), ARRAY_AGG(x) WITHIN GROUP (ORDER BY x), OBJECT_AGG(k, v), ANY_VALUE(y) FROM t;
SELECT * FROM t AT(TIMESTAMP => '2024-01-01'::timestamp);
SELECT * FROM TABLE(GENERATOR(ROWCOUNT => 10));
SELECT SEQ4(), UNIFORM(1, 10, RANDOM()) FROM TABLE(GENERATOR(ROWCOUNT => 5));
SELECT a, b FROM t ORDER BY a LIMIT 10 OFFSET 0;
SELECT * FROM t WHERE a IN (SELECT a FROM u) AND b ILIKE ANY ('a%', 'b%');
SELECT IDENTIFIER('t').a FROM IDENTIFIER('t');
SELECT CURRENT_TIMESTAMP(), SYSDATE(), CURRENT_ROLE(), CURRENT_WAREHOUSE() FROM t;
SELECT a::VARCHAR || '-' || b::VARCHAR AS k, SPLIT(s, ',')[0]::string FROM t;
SELECT * FROM t1 NATURAL FULL OUTER JOIN t2;
SELECT TRY_TO_DATE(s), TRY_TO_TIMESTAMP(s), TO_VARIANT(x), AS_INTEGER(v), IS_NULL_VALUE(v:a) FROM t;
SELECT OBJECT_KEYS(v), ARRAY_CONTAINS(1::VARIANT, arr), ARRAY_SLICE(arr, 0, 2), ARRAY_CAT(a1, a2) FROM t;
SELECT QUALIFY_ME FROM t;
SELECT x FROM t GROUP BY CUBE (a, b) HAVING COUNT(*) > 1 QUALIFY RANK() OVER (ORDER BY x) < 3;
