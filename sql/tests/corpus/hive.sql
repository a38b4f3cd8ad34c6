SELECT a, count(*) FROM `db`.`t` GROUP BY a DISTRIBUTE BY a SORT BY a DESC;
SELECT a FROM t CLUSTER BY a;
SELECT "string in double quotes", 'back\\slash' FROM t # comment
;
SELECT x, y FROM t LATERAL VIEW explode(arr) e AS y;
INSERT OVERWRITE TABLE t SELECT * FROM u;
-- HiveQL analytics
SELECT user_id, item FROM orders LATERAL VIEW explode(items) t AS item;
SELECT user_id, k, v FROM profiles LATERAL VIEW OUTER explode(attrs) a AS k, v WHERE v IS NOT NULL;
SELECT pos, val FROM t LATERAL VIEW posexplode(arr) p AS pos, val;
SELECT dt, count(DISTINCT user_id) AS dau FROM logs WHERE dt >= '2024-01-01' GROUP BY dt SORT BY dt;
SELECT * FROM logs DISTRIBUTE BY user_id SORT BY ts DESC;
SELECT * FROM logs CLUSTER BY user_id;
SELECT get_json_object(payload, '$.a.b'), from_unixtime(ts, 'yyyy-MM-dd'), unix_timestamp(), date_add(dt, 7), datediff(a, b) FROM logs;
SELECT collect_set(tag), collect_list(tag), concat_ws(',', collect_list(tag)), size(tags), map_keys(m), array_contains(tags, 'x') FROM t GROUP BY id;
SELECT CAST(x AS STRING), CAST(y AS BIGINT), CAST(z AS DECIMAL(10,2)), CAST(w AS DOUBLE), CAST(v AS TIMESTAMP) FROM t;
SELECT m['key'], arr[0], s.field, nvl(a, 0), if(a > 0, 'p', 'n'), coalesce(a, b) FROM t;
SELECT id, row_number() OVER (PARTITION BY grp ORDER BY ts DESC) AS rn, sum(v) OVER (PARTITION BY grp) AS total FROM t;
SELECT a, b, count(*) FROM t GROUP BY a, b WITH ROLLUP;
SELECT a, b, count(*) FROM t GROUP BY a, b GROUPING SETS ((a, b), a);
SELECT regexp_extract(url, 'id=([0-9]+)', 1), regexp_replace(s, '\\s+', ' '), split(s, ',')[0] FROM t WHERE s RLIKE '^a';
SELECT "double quoted", 'single \'escaped\'' FROM t -- comment
;
INSERT OVERWRITE TABLE dst PARTITION (dt = '2024-01-01') SELECT a, b FROM src WHERE dt = '2024-01-01';
INSERT INTO TABLE dst SELECT * FROM src;
CREATE TABLE IF NOT EXISTS logs (user_id BIGINT, payload STRING, tags ARRAY<STRING>, attrs MAP<STRING, STRING>);
CREATE TABLE t2 AS SELECT a, b FROM t1;
DROP TABLE IF EXISTS t2;
SELECT a FROM t1 LEFT SEMI JOIN t2 ON t1.id = t2.id;
SELECT a, b FROM t1 JOIN t2 ON (t1.id = t2.id) WHERE t1.dt = '2024-01-01' LIMIT 100;
WITH x AS (SELECT a FROM t) SELECT * FROM x UNION ALL SELECT a FROM u;
SELECT `weird col`, `db`.`tbl`.`c` FROM `db`.`tbl`;
SELECT CASE WHEN a IS NULL THEN 0 ELSE a END, a DIV 2, a % 2, pmod(a, 3) FROM t;
-- More everyday forms
SELECT a, b FROM t WHERE dt = '2024-01-01' DISTRIBUTE BY a SORT BY b ASC;
SELECT t.* FROM t LATERAL VIEW json_tuple(t.js, 'a', 'b') j AS a, b;
SELECT CAST(x AS VARCHAR(10)), CAST(y AS CHAR(2)), CAST(z AS SMALLINT), CAST(w AS TINYINT), CAST(v AS BINARY) FROM t;
SELECT named_struct('a', 1).a, array(1, 2)[0], map('k', 'v')['k'] FROM t;
SELECT a FROM t1 JOIN t2 ON t1.a = t2.a LEFT OUTER JOIN t3 ON t1.a = t3.a RIGHT OUTER JOIN t4 ON t1.a = t4.a FULL OUTER JOIN t5 ON t1.a = t5.a;
SELECT percentile(x, 0.5), percentile_approx(x, array(0.25, 0.75)), histogram_numeric(x, 10) FROM t;
SELECT a, count(1) FROM t GROUP BY a HAVING count(1) > 1 ORDER BY a LIMIT 10;
