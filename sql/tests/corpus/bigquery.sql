SELECT `project.dataset.table`.x FROM `project.dataset.table` WHERE y = @param;
SELECT * EXCEPT (a, b) REPLACE (c * 2 AS c) FROM `my-project.ds.t`;
SELECT SAFE_CAST(x AS INT64), CAST(y AS FLOAT64), CAST(z AS BIGNUMERIC), "double", r'raw\d', b'bytes' FROM t # comment
;
SELECT x FROM t, UNNEST(arr) AS e WITH OFFSET AS pos WHERE x IN UNNEST([1, 2]);
SELECT CAST(s AS STRUCT<a INT64, b STRING>), CAST(r AS ARRAY<INT64>) FROM t QUALIFY rank() OVER (ORDER BY x) = 1;
-- Structs, arrays, safe functions
SELECT STRUCT(1 AS a, 'x' AS b) AS s, [1, 2, 3] AS arr, ARRAY<STRING>['a', 'b'] FROM t;
SELECT ARRAY(SELECT AS STRUCT id, name FROM u WHERE u.t_id = t.id) AS users FROM t;
SELECT user_id, ARRAY_AGG(STRUCT(ts, event) ORDER BY ts DESC LIMIT 5) AS last_events FROM `project.dataset.events` GROUP BY user_id;
SELECT e.key, e.value FROM `proj.ds.t`, UNNEST(params) AS e WHERE e.key = 'page';
SELECT SAFE_DIVIDE(a, b), SAFE.PARSE_DATE('%Y%m%d', d), SAFE_CAST(s AS NUMERIC), CAST(x AS BIGNUMERIC), CAST(b AS BYTES) FROM t;
SELECT * EXCEPT (secret) FROM `proj`.`ds`.`users`;
SELECT * REPLACE (LOWER(email) AS email) FROM users;
SELECT arr[OFFSET(0)], arr[SAFE_OFFSET(1)], arr[ORDINAL(1)], ARRAY_LENGTH(arr), ARRAY_TO_STRING(arr, ',') FROM t;
-- Dates
SELECT DATE_TRUNC(d, MONTH), DATE_ADD(d, INTERVAL 1 DAY), DATE_DIFF(d1, d2, DAY), TIMESTAMP_TRUNC(ts, HOUR), FORMAT_DATE('%Y-%m', d), EXTRACT(DAYOFWEEK FROM d), CURRENT_DATE() FROM t;
SELECT PARSE_TIMESTAMP('%Y-%m-%d %H:%M:%S', s), TIMESTAMP_SECONDS(1700000000), UNIX_SECONDS(ts), DATETIME(ts, 'America/New_York'), GENERATE_DATE_ARRAY('2024-01-01', '2024-01-31') FROM t;
SELECT * FROM `proj.ds.events_*` WHERE _TABLE_SUFFIX BETWEEN '20240101' AND '20240131';
SELECT DATE '2024-01-01', TIMESTAMP '2024-01-01 00:00:00 UTC', DATETIME '2024-01-01 00:00:00', NUMERIC '1.5', JSON '{"a": 1}' FROM t;
-- Window and analytics
SELECT user_id, ts, LAG(ts) OVER (PARTITION BY user_id ORDER BY ts) AS prev, COUNTIF(x > 0) OVER (PARTITION BY user_id) AS pos FROM t;
SELECT APPROX_QUANTILES(latency, 100)[OFFSET(50)] AS p50, APPROX_COUNT_DISTINCT(user_id), LOGICAL_AND(ok), ANY_VALUE(name) FROM requests;
SELECT user_id, event FROM events QUALIFY ROW_NUMBER() OVER (PARTITION BY user_id ORDER BY ts DESC) = 1;
SELECT IF(a > 0, 'pos', 'neg'), IFNULL(b, 0), COALESCE(c, d), REGEXP_CONTAINS(url, r'^https?://'), REGEXP_EXTRACT(url, r'id=(\d+)') FROM t;
SELECT JSON_VALUE(payload, '$.user.id'), JSON_QUERY(payload, '$.items'), JSON_EXTRACT_SCALAR(payload, '$.a'), TO_JSON_STRING(t) FROM t;
SELECT FORMAT('%d-%s', a, b), CONCAT(a, b), STARTS_WITH(s, 'x'), SPLIT(s, ',')[SAFE_OFFSET(0)] FROM t;
SELECT '''triple''', """also triple""", 'it\'s', b"bytes", R"raw\n", -1.5e10 FROM t;
SELECT a, b FROM t1 FULL OUTER JOIN t2 USING (k) WHERE t1.x IS NOT NULL LIMIT 10 OFFSET 5;
WITH base AS (SELECT * FROM t WHERE d >= DATE_SUB(CURRENT_DATE(), INTERVAL 7 DAY))
SELECT d, COUNT(*) AS n FROM base GROUP BY d ORDER BY d;
SELECT * FROM (SELECT product, quarter, sales FROM t) PIVOT (SUM(sales) FOR quarter IN ('Q1', 'Q2'));
-- DML and DDL
INSERT INTO `proj.ds.t` (a, b) VALUES (1, 'x'), (2, 'y');
INSERT `proj.ds.t` (a) SELECT a FROM u;
UPDATE `proj.ds.t` SET a = a + 1 WHERE b = 'x';
DELETE FROM `proj.ds.t` WHERE a < 0;
CREATE TABLE `proj.ds.t2` (id INT64 NOT NULL, name STRING, tags ARRAY<STRING>, info STRUCT<a INT64, b STRING>, amount NUMERIC(10, 2));
CREATE OR REPLACE TABLE ds.t3 AS SELECT * FROM ds.t;
CREATE TEMP TABLE scratch AS SELECT 1 AS x;
CREATE OR REPLACE VIEW ds.v AS SELECT a FROM ds.t;
DROP TABLE IF EXISTS ds.t3;
SELECT * FROM `proj.ds.t` FOR SYSTEM_TIME AS OF TIMESTAMP_SUB(CURRENT_TIMESTAMP(), INTERVAL 1 HOUR) WHERE a > 0;
