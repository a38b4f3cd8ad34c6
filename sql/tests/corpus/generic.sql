-- Pricing summary report
SELECT l_returnflag, l_linestatus, sum(l_quantity) AS sum_qty, sum(l_extendedprice) AS sum_base_price,
       sum(l_extendedprice * (1 - l_discount)) AS sum_disc_price,
       sum(l_extendedprice * (1 - l_discount) * (1 + l_tax)) AS sum_charge,
       avg(l_quantity) AS avg_qty, avg(l_extendedprice) AS avg_price, avg(l_discount) AS avg_disc,
       count(*) AS count_order
FROM lineitem
WHERE l_shipdate <= DATE '1998-12-01' - INTERVAL '90' DAY
GROUP BY l_returnflag, l_linestatus
ORDER BY l_returnflag, l_linestatus;

-- Minimum cost supplier
SELECT s_acctbal, s_name, n_name, p_partkey, p_mfgr, s_address, s_phone, s_comment
FROM part, supplier, partsupp, nation, region
WHERE p_partkey = ps_partkey AND s_suppkey = ps_suppkey AND p_size = 15 AND p_type LIKE '%BRASS'
  AND s_nationkey = n_nationkey AND n_regionkey = r_regionkey AND r_name = 'EUROPE'
  AND ps_supplycost = (SELECT min(ps_supplycost) FROM partsupp, supplier, nation, region
                       WHERE p_partkey = ps_partkey AND s_suppkey = ps_suppkey
                         AND s_nationkey = n_nationkey AND n_regionkey = r_regionkey AND r_name = 'EUROPE')
ORDER BY s_acctbal DESC, n_name, s_name, p_partkey
LIMIT 100;

-- Shipping priority
SELECT l_orderkey, sum(l_extendedprice * (1 - l_discount)) AS revenue, o_orderdate, o_shippriority
FROM customer, orders, lineitem
WHERE c_mktsegment = 'BUILDING' AND c_custkey = o_custkey AND l_orderkey = o_orderkey
  AND o_orderdate < DATE '1995-03-15' AND l_shipdate > DATE '1995-03-15'
GROUP BY l_orderkey, o_orderdate, o_shippriority
ORDER BY revenue DESC, o_orderdate
LIMIT 10;

-- Order priority checking
SELECT o_orderpriority, count(*) AS order_count FROM orders
WHERE o_orderdate >= DATE '1993-07-01' AND o_orderdate < DATE '1993-07-01' + INTERVAL '3' MONTH
  AND EXISTS (SELECT * FROM lineitem WHERE l_orderkey = o_orderkey AND l_commitdate < l_receiptdate)
GROUP BY o_orderpriority ORDER BY o_orderpriority;

-- Volume shipping
SELECT supp_nation, cust_nation, l_year, sum(volume) AS revenue
FROM (SELECT n1.n_name AS supp_nation, n2.n_name AS cust_nation,
             EXTRACT(YEAR FROM l_shipdate) AS l_year, l_extendedprice * (1 - l_discount) AS volume
      FROM supplier, lineitem, orders, customer, nation n1, nation n2
      WHERE s_suppkey = l_suppkey AND o_orderkey = l_orderkey AND c_custkey = o_custkey
        AND s_nationkey = n1.n_nationkey AND c_nationkey = n2.n_nationkey
        AND ((n1.n_name = 'FRANCE' AND n2.n_name = 'GERMANY') OR (n1.n_name = 'GERMANY' AND n2.n_name = 'FRANCE'))
        AND l_shipdate BETWEEN DATE '1995-01-01' AND DATE '1996-12-31') AS shipping
GROUP BY supp_nation, cust_nation, l_year
ORDER BY supp_nation, cust_nation, l_year;

-- National market share
SELECT o_year, sum(CASE WHEN nation = 'BRAZIL' THEN volume ELSE 0 END) / sum(volume) AS mkt_share
FROM (SELECT EXTRACT(YEAR FROM o_orderdate) AS o_year, l_extendedprice * (1 - l_discount) AS volume, n2.n_name AS nation
      FROM part JOIN lineitem ON p_partkey = l_partkey
      JOIN supplier ON s_suppkey = l_suppkey
      INNER JOIN orders ON l_orderkey = o_orderkey
      LEFT OUTER JOIN customer ON o_custkey = c_custkey
      LEFT JOIN nation n1 ON c_nationkey = n1.n_nationkey
      RIGHT JOIN nation n2 ON s_nationkey = n2.n_nationkey
      CROSS JOIN region
      WHERE r_name = 'AMERICA' AND p_type = 'ECONOMY ANODIZED STEEL') all_nations
GROUP BY o_year ORDER BY o_year;

-- Important stock identification
SELECT ps_partkey, sum(ps_supplycost * ps_availqty) AS value
FROM partsupp, supplier, nation
WHERE ps_suppkey = s_suppkey AND s_nationkey = n_nationkey AND n_name = 'GERMANY'
GROUP BY ps_partkey
HAVING sum(ps_supplycost * ps_availqty) > (SELECT sum(ps_supplycost * ps_availqty) * 0.0001
                                            FROM partsupp, supplier, nation
                                            WHERE ps_suppkey = s_suppkey AND s_nationkey = n_nationkey AND n_name = 'GERMANY')
ORDER BY value DESC;

-- Shipping modes and order priority
SELECT l_shipmode,
       sum(CASE WHEN o_orderpriority = '1-URGENT' OR o_orderpriority = '2-HIGH' THEN 1 ELSE 0 END) AS high_line_count,
       sum(CASE WHEN o_orderpriority <> '1-URGENT' AND o_orderpriority != '2-HIGH' THEN 1 ELSE 0 END) AS low_line_count
FROM orders, lineitem
WHERE o_orderkey = l_orderkey AND l_shipmode IN ('MAIL', 'SHIP') AND l_commitdate < l_receiptdate
  AND l_receiptdate >= DATE '1994-01-01' AND l_receiptdate < DATE '1994-01-01' + INTERVAL '1' YEAR
GROUP BY l_shipmode ORDER BY l_shipmode;

-- Customer distribution
SELECT c_count, count(*) AS custdist
FROM (SELECT c_custkey, count(o_orderkey) FROM customer LEFT OUTER JOIN orders
        ON c_custkey = o_custkey AND o_comment NOT LIKE '%special%requests%'
      GROUP BY c_custkey) AS c_orders (c_custkey, c_count)
GROUP BY c_count ORDER BY custdist DESC, c_count DESC;

-- Top supplier, with a view-like CTE
WITH revenue0 (supplier_no, total_revenue) AS (
  SELECT l_suppkey, sum(l_extendedprice * (1 - l_discount)) FROM lineitem
  WHERE l_shipdate >= DATE '1996-01-01' AND l_shipdate < DATE '1996-01-01' + INTERVAL '3' MONTH
  GROUP BY l_suppkey)
SELECT s_suppkey, s_name, s_address, s_phone, total_revenue FROM supplier, revenue0
WHERE s_suppkey = supplier_no AND total_revenue = (SELECT max(total_revenue) FROM revenue0)
ORDER BY s_suppkey;

-- Parts/supplier relationship
SELECT p_brand, p_type, p_size, count(DISTINCT ps_suppkey) AS supplier_cnt
FROM partsupp, part
WHERE p_partkey = ps_partkey AND p_brand <> 'Brand#45' AND p_type NOT LIKE 'MEDIUM POLISHED%'
  AND p_size IN (49, 14, 23, 45, 19, 3, 36, 9)
  AND ps_suppkey NOT IN (SELECT s_suppkey FROM supplier WHERE s_comment LIKE '%Customer%Complaints%')
GROUP BY p_brand, p_type, p_size
ORDER BY supplier_cnt DESC, p_brand, p_type, p_size;

-- Large volume customer
SELECT c_name, c_custkey, o_orderkey, o_orderdate, o_totalprice, sum(l_quantity)
FROM customer, orders, lineitem
WHERE o_orderkey IN (SELECT l_orderkey FROM lineitem GROUP BY l_orderkey HAVING sum(l_quantity) > 300)
  AND c_custkey = o_custkey AND o_orderkey = l_orderkey
GROUP BY c_name, c_custkey, o_orderkey, o_orderdate, o_totalprice
ORDER BY o_totalprice DESC, o_orderdate
LIMIT 100;

-- Discounted revenue
SELECT sum(l_extendedprice * (1 - l_discount)) AS revenue FROM lineitem, part
WHERE (p_partkey = l_partkey AND p_brand = 'Brand#12' AND p_container IN ('SM CASE', 'SM BOX', 'SM PACK', 'SM PKG')
       AND l_quantity >= 1 AND l_quantity <= 1 + 10 AND p_size BETWEEN 1 AND 5
       AND l_shipmode IN ('AIR', 'AIR REG') AND l_shipinstruct = 'DELIVER IN PERSON')
   OR (p_partkey = l_partkey AND p_brand = 'Brand#23' AND l_quantity >= 10 AND p_size BETWEEN 1 AND 10);

-- Suppliers who kept orders waiting
SELECT s_name, count(*) AS numwait
FROM supplier, lineitem l1, orders, nation
WHERE s_suppkey = l1.l_suppkey AND o_orderkey = l1.l_orderkey AND o_orderstatus = 'F'
  AND l1.l_receiptdate > l1.l_commitdate
  AND EXISTS (SELECT * FROM lineitem l2 WHERE l2.l_orderkey = l1.l_orderkey AND l2.l_suppkey <> l1.l_suppkey)
  AND NOT EXISTS (SELECT * FROM lineitem l3 WHERE l3.l_orderkey = l1.l_orderkey
                  AND l3.l_suppkey <> l1.l_suppkey AND l3.l_receiptdate > l3.l_commitdate)
  AND s_nationkey = n_nationkey AND n_name = 'SAUDI ARABIA'
GROUP BY s_name ORDER BY numwait DESC, s_name LIMIT 100;

-- Global sales opportunity
SELECT cntrycode, count(*) AS numcust, sum(c_acctbal) AS totacctbal
FROM (SELECT substring(c_phone FROM 1 FOR 2) AS cntrycode, c_acctbal FROM customer
      WHERE substring(c_phone FROM 1 FOR 2) IN ('13', '31', '23', '29', '30', '18', '17')
        AND c_acctbal > (SELECT avg(c_acctbal) FROM customer WHERE c_acctbal > 0.00
                         AND substring(c_phone FROM 1 FOR 2) IN ('13', '31', '23'))
        AND NOT EXISTS (SELECT * FROM orders WHERE o_custkey = c_custkey)) AS custsale
GROUP BY cntrycode ORDER BY cntrycode;

-- Store sales by year and brand
SELECT dt.d_year, item.i_brand_id AS brand_id, item.i_brand AS brand, sum(ss_ext_sales_price) AS sum_agg
FROM date_dim dt, store_sales, item
WHERE dt.d_date_sk = store_sales.ss_sold_date_sk AND store_sales.ss_item_sk = item.i_item_sk
  AND item.i_manufact_id = 128 AND dt.d_moy = 11
GROUP BY dt.d_year, item.i_brand, item.i_brand_id
ORDER BY dt.d_year, sum_agg DESC, brand_id
LIMIT 100;

-- Customer returns above average, correlated
WITH customer_total_return AS (
  SELECT sr_customer_sk AS ctr_customer_sk, sr_store_sk AS ctr_store_sk, sum(sr_return_amt) AS ctr_total_return
  FROM store_returns, date_dim WHERE sr_returned_date_sk = d_date_sk AND d_year = 2000
  GROUP BY sr_customer_sk, sr_store_sk)
SELECT c_customer_id FROM customer_total_return ctr1, store, customer
WHERE ctr1.ctr_total_return > (SELECT avg(ctr_total_return) * 1.2 FROM customer_total_return ctr2
                               WHERE ctr1.ctr_store_sk = ctr2.ctr_store_sk)
  AND s_store_sk = ctr1.ctr_store_sk AND s_state = 'TN' AND ctr1.ctr_customer_sk = c_customer_sk
ORDER BY c_customer_id LIMIT 100;

-- Rollup with grouping
SELECT i_category, i_class, grouping(i_category) + grouping(i_class) AS lochierarchy,
       sum(ss_net_profit) / sum(ss_ext_sales_price) AS gross_margin,
       rank() OVER (PARTITION BY grouping(i_category) + grouping(i_class),
                    CASE WHEN grouping(i_class) = 0 THEN i_category END
                    ORDER BY sum(ss_net_profit) / sum(ss_ext_sales_price) ASC) AS rank_within_parent
FROM store_sales, date_dim d1, item, store
WHERE d1.d_year = 2001 AND d1.d_date_sk = ss_sold_date_sk AND i_item_sk = ss_item_sk AND s_store_sk = ss_store_sk
GROUP BY ROLLUP (i_category, i_class)
ORDER BY lochierarchy DESC, CASE WHEN lochierarchy = 0 THEN i_category END, rank_within_parent
LIMIT 100;

-- Grouping sets and cube
SELECT a, b, c, sum(x) FROM t GROUP BY GROUPING SETS ((a, b), a, ());
SELECT a, b, sum(x) FROM t GROUP BY CUBE (a, b), ROLLUP (c, (d, e));
SELECT a, count(*) FROM t GROUP BY ALL;

-- Windows
SELECT x, sum(y) OVER (PARTITION BY g ORDER BY x ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS running,
       avg(y) OVER (ORDER BY x RANGE BETWEEN 3 PRECEDING AND 3 FOLLOWING) AS smooth,
       lag(y, 1) IGNORE NULLS OVER w AS prev,
       first_value(y) OVER (w ROWS 2 PRECEDING) AS f,
       row_number() OVER () AS rn,
       count(*) FILTER (WHERE y > 0) OVER (PARTITION BY g) AS positives,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY y DESC NULLS LAST) AS med
FROM t WINDOW w AS (PARTITION BY g ORDER BY x)
QUALIFY row_number() OVER (PARTITION BY g ORDER BY x) = 1;

-- Lateral joins, DISTINCT ON, EXCLUDE, UNNEST
SELECT DISTINCT ON (c.id) c.id, o.total FROM customers c,
  LATERAL (SELECT total FROM orders WHERE orders.cid = c.id ORDER BY total DESC LIMIT 1) AS o;
SELECT t.* EXCLUDE (secret), u.* FROM t JOIN u USING (id) NATURAL JOIN v;
SELECT * EXCLUDE secret FROM t;
SELECT u.x FROM UNNEST([1, 2, 3]) AS u (x);
SELECT * FROM (t1 JOIN t2 ON t1.a = t2.a) LEFT JOIN (SELECT 1 AS a) AS t3 ON t3.a = t1.a;

-- Recursive CTE
WITH RECURSIVE nums (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM nums WHERE n < 10),
  tree AS MATERIALIZED (SELECT id, parent FROM nodes)
SELECT n FROM nums ORDER BY n DESC;

-- Casts in every syntax
SELECT CAST(a AS DOUBLE), CAST(b AS DECIMAL(10,2)), TRY_CAST(c AS INT), d::REAL, e::INTEGER[],
       CAST(f AS VARCHAR(20)), CAST(g AS TIMESTAMP WITH TIME ZONE), h::DOUBLE PRECISION,
       CAST(i AS FLOAT8), CAST(j AS FLOAT4), CAST(k AS BIGINT), CAST(l AS INT4), CAST(m AS TEXT),
       (x + y)::FLOAT, CAST(n AS BOOLEAN), CAST(o AS DATE), p::JSON
FROM t;

-- Set operations
SELECT a FROM t UNION SELECT a FROM u UNION ALL SELECT a FROM v EXCEPT SELECT a FROM w INTERSECT SELECT a FROM x;
(SELECT a FROM t ORDER BY a LIMIT 5) UNION DISTINCT (SELECT b FROM u) ORDER BY 1 OFFSET 2 ROWS FETCH FIRST 3 ROWS ONLY;
VALUES (1, 'a'), (2, 'b');

-- Expressions of many kinds
SELECT -x, +y, NOT a, ~b, a IS NULL, a IS NOT NULL, b IS TRUE, c IS NOT DISTINCT FROM d,
       e NOT BETWEEN 1 AND 10, f ILIKE 'x%' ESCAPE '!', g SIMILAR TO 'a|b', h NOT IN (1, 2, 3),
       x = ANY (SELECT y FROM u), y > ALL (SELECT z FROM v), position('a' IN s), trim(BOTH ' ' FROM s),
       trim(s), substring(s, 1, 2), extract(month FROM ts), ts AT TIME ZONE 'UTC', s COLLATE "de_DE",
       arr[1], arr[2:3], ARRAY[1, 2], (1, 2), CURRENT_TIMESTAMP, current_date, coalesce(a, b, 0),
       CASE x WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END, left(s, 3), date(ts),
       $1, 'it''s', E'tab\there', $$dollar$$, $tag$text$tag$, 0x1F, 1.5e10, .5, "Quoted ""Name""",
       count(DISTINCT a), string_agg(s, ',' ORDER BY s), sum(x) FILTER (WHERE x > 0),
       a || b, a % b, a & b, a | b, a << 2, a XOR b, ceil(x), floor(x), INTERVAL '1 day', INTERVAL '1-2' YEAR TO MONTH,
       j -> 'k', j ->> 'k', j @> '{}', f(a => 1, b => 2), x::INT::TEXT
FROM t;

-- Statements other than queries
INSERT INTO t (a, b) VALUES (1, 2), (3, 4);
INSERT INTO t SELECT * FROM u WHERE x > 0;
UPDATE t SET a = a + 1, b = 'x' FROM u WHERE t.id = u.id;
DELETE FROM t WHERE a IN (SELECT a FROM u);
CREATE TABLE IF NOT EXISTS t (id INT PRIMARY KEY, name VARCHAR(100) NOT NULL DEFAULT 'x', price DECIMAL(10,2) CHECK (price > 0),
  ref INT REFERENCES u (id), CONSTRAINT pk UNIQUE (name), FOREIGN KEY (ref) REFERENCES u (id));
CREATE OR REPLACE TEMP TABLE s AS SELECT * FROM t;
CREATE MATERIALIZED VIEW v (a, b) AS SELECT a, b FROM t;
CREATE OR REPLACE VIEW w AS SELECT 1;
DROP TABLE IF EXISTS t, u CASCADE;
DROP VIEW v;
EXPLAIN ANALYZE SELECT * FROM t;

-- DataFusion-style analytics
SELECT date_trunc('hour', ts) AS hour, count(*) AS n, approx_distinct(user_id), approx_percentile_cont(latency, 0.95) FROM requests
WHERE ts > now() - INTERVAL '1 day' GROUP BY 1 ORDER BY 1;
SELECT * EXCLUDE (secret) FROM users;
SELECT t.* EXCLUDE (a, b) FROM t;
SELECT * EXCEPT (secret) FROM users;
SELECT * REPLACE (lower(email) AS email) FROM users;
SELECT unnest([1, 2, 3]) AS x, make_array(1, 2), array_length([1, 2]), [1, 2, 3][1], array_agg(x ORDER BY x) FROM t;
SELECT u.x FROM UNNEST(ARRAY[1, 2, 3]) AS u (x);
SELECT x::BIGINT, CAST(y AS DOUBLE), TRY_CAST(z AS INT), arrow_cast(x, 'Int64'), '2024-01-01'::DATE, '1 hour'::INTERVAL, x::VARCHAR FROM t;
SELECT INTERVAL '1 day 2 hours', INTERVAL '3' MONTH, ts + INTERVAL '15 minutes', date_bin(INTERVAL '15 minutes', ts, TIMESTAMP '2024-01-01 00:00:00') FROM t;
SELECT DISTINCT ON (k) k, v FROM t ORDER BY k, v DESC;
SELECT k, sum(v) FILTER (WHERE v > 0) AS pos, count(*) FILTER (WHERE v IS NULL) AS nulls FROM t GROUP BY k;
SELECT k, v, rank() OVER w, sum(v) OVER (w ROWS BETWEEN 1 PRECEDING AND 1 FOLLOWING) FROM t WINDOW w AS (PARTITION BY k ORDER BY v);
SELECT * FROM t QUALIFY row_number() OVER (PARTITION BY k ORDER BY v DESC) = 1;
SELECT k, first_value(v) OVER (PARTITION BY k ORDER BY ts RANGE BETWEEN INTERVAL '1 day' PRECEDING AND CURRENT ROW) FROM t;
SELECT k, nth_value(v, 2) OVER (PARTITION BY k ORDER BY ts GROUPS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM t;
SELECT a, b, c, sum(x), grouping(a) FROM t GROUP BY CUBE (a, b), ROLLUP (c);
SELECT named_struct('a', 1, 'b', 'x'), struct(1, 'x'), get_field(s, 'a'), s['a'], map_keys(m), m['k'] FROM t;
SELECT regexp_like(s, '^a'), regexp_match(s, '(\d+)'), starts_with(s, 'a'), strpos(s, 'x'), concat_ws(',', a, b), s ~ '^a', s !~* 'b' FROM t;
SELECT to_timestamp(s), to_timestamp_seconds(n), from_unixtime(n), extract(epoch FROM ts), date_part('year', ts), to_char(ts, '%Y') FROM t;
SELECT a FROM t1 LEFT SEMI JOIN t2 ON t1.id = t2.id;
SELECT a FROM t1 LEFT ANTI JOIN t2 ON t1.id = t2.id;
SELECT * FROM t1 JOIN t2 ON t1.a = t2.a AND t1.b IS NOT DISTINCT FROM t2.b FULL JOIN t3 USING (c);
SELECT * FROM t LIMIT 10 OFFSET 20;
SELECT * FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST LIMIT 5;
SELECT corr(x, y), covar_samp(x, y), stddev(x), var_pop(x), regr_slope(y, x), bit_and(b), bool_or(flag) FROM t;
SELECT CASE WHEN x BETWEEN 0 AND 10 THEN 'low' WHEN x > 10 THEN 'high' END, nullif(x, 0), coalesce(y, 0), nvl(z, 1), ifnull(w, 2) FROM t;
WITH a AS (SELECT 1 AS x), b AS (SELECT x + 1 AS y FROM a) SELECT * FROM a CROSS JOIN b;
SELECT * FROM (SELECT k, sum(v) AS s FROM t GROUP BY k) AS agg WHERE s > (SELECT avg(v) FROM t);
INSERT INTO t (a, b) VALUES (1, 'x') ON CONFLICT (a) DO UPDATE SET b = EXCLUDED.b;
INSERT INTO t (a) VALUES (1) RETURNING a;
UPDATE t SET a = 1 WHERE b = 2 RETURNING *;
DELETE FROM t WHERE a = 1 RETURNING a, b;

-- Store sales by category, quarter and channel, with ratios against the total
WITH ss AS (SELECT d_year, d_qoy, i_category, sum(ss_ext_sales_price) AS sales
            FROM store_sales JOIN date_dim ON ss_sold_date_sk = d_date_sk JOIN item ON ss_item_sk = i_item_sk
            WHERE d_year BETWEEN 1999 AND 2001 GROUP BY d_year, d_qoy, i_category),
     ws AS (SELECT d_year, d_qoy, i_category, sum(ws_ext_sales_price) AS sales
            FROM web_sales JOIN date_dim ON ws_sold_date_sk = d_date_sk JOIN item ON ws_item_sk = i_item_sk
            WHERE d_year BETWEEN 1999 AND 2001 GROUP BY d_year, d_qoy, i_category)
SELECT ss.d_year, ss.d_qoy, ss.i_category, ss.sales AS store_sales, ws.sales AS web_sales,
       ss.sales / nullif(ss.sales + ws.sales, 0) AS store_share,
       sum(ss.sales) OVER (PARTITION BY ss.i_category ORDER BY ss.d_year, ss.d_qoy ROWS UNBOUNDED PRECEDING) AS cum_store
FROM ss FULL OUTER JOIN ws ON ss.d_year = ws.d_year AND ss.d_qoy = ws.d_qoy AND ss.i_category = ws.i_category
ORDER BY ss.i_category, ss.d_year, ss.d_qoy
LIMIT 100;

-- Customers whose spending grew year over year, by channel
WITH year_total AS (
  SELECT c_customer_id AS customer_id, d_year AS dyear, 's' AS sale_type,
         sum((ss_ext_list_price - ss_ext_wholesale_cost - ss_ext_discount_amt + ss_ext_sales_price) / 2) AS year_total
  FROM customer, store_sales, date_dim
  WHERE c_customer_sk = ss_customer_sk AND ss_sold_date_sk = d_date_sk
  GROUP BY c_customer_id, d_year
  UNION ALL
  SELECT c_customer_id, d_year, 'w', sum((ws_ext_list_price - ws_ext_wholesale_cost - ws_ext_discount_amt + ws_ext_sales_price) / 2)
  FROM customer, web_sales, date_dim
  WHERE c_customer_sk = ws_bill_customer_sk AND ws_sold_date_sk = d_date_sk
  GROUP BY c_customer_id, d_year)
SELECT t_s_secyear.customer_id
FROM year_total t_s_firstyear, year_total t_s_secyear, year_total t_w_firstyear, year_total t_w_secyear
WHERE t_s_secyear.customer_id = t_s_firstyear.customer_id AND t_s_firstyear.customer_id = t_w_secyear.customer_id
  AND t_s_firstyear.customer_id = t_w_firstyear.customer_id
  AND t_s_firstyear.sale_type = 's' AND t_w_firstyear.sale_type = 'w' AND t_s_secyear.sale_type = 's' AND t_w_secyear.sale_type = 'w'
  AND t_s_firstyear.dyear = 2001 AND t_s_secyear.dyear = 2001 + 1 AND t_w_firstyear.dyear = 2001 AND t_w_secyear.dyear = 2001 + 1
  AND t_s_firstyear.year_total > 0 AND t_w_firstyear.year_total > 0
  AND CASE WHEN t_w_firstyear.year_total > 0 THEN t_w_secyear.year_total / t_w_firstyear.year_total ELSE NULL END
    > CASE WHEN t_s_firstyear.year_total > 0 THEN t_s_secyear.year_total / t_s_firstyear.year_total ELSE NULL END
ORDER BY t_s_secyear.customer_id
LIMIT 100;

-- Items whose monthly sales deviate from their yearly average
SELECT * FROM (
  SELECT i_category, i_brand, s_store_name, d_year, d_moy, sum(ss_sales_price) AS sum_sales,
         avg(sum(ss_sales_price)) OVER (PARTITION BY i_category, i_brand, s_store_name, d_year) AS avg_monthly_sales,
         rank() OVER (PARTITION BY i_category, i_brand, s_store_name ORDER BY d_year, d_moy) AS rn
  FROM item, store_sales, date_dim, store
  WHERE ss_item_sk = i_item_sk AND ss_sold_date_sk = d_date_sk AND ss_store_sk = s_store_sk
    AND (d_year = 1999 OR (d_year = 1999 - 1 AND d_moy = 12) OR (d_year = 1999 + 1 AND d_moy = 1))
  GROUP BY i_category, i_brand, s_store_name, d_year, d_moy) v1
WHERE d_year = 1999 AND avg_monthly_sales > 0
  AND CASE WHEN avg_monthly_sales > 0 THEN abs(sum_sales - avg_monthly_sales) / avg_monthly_sales ELSE NULL END > 0.1
ORDER BY sum_sales - avg_monthly_sales, s_store_name
LIMIT 100;

-- Returned-item ratios by warehouse, before and after a date
SELECT w_warehouse_name, i_item_id,
       sum(CASE WHEN d_date < CAST('2000-03-11' AS DATE) THEN inv_quantity_on_hand ELSE 0 END) AS inv_before,
       sum(CASE WHEN d_date >= CAST('2000-03-11' AS DATE) THEN inv_quantity_on_hand ELSE 0 END) AS inv_after
FROM inventory, warehouse, item, date_dim
WHERE i_current_price BETWEEN 0.99 AND 1.49 AND i_item_sk = inv_item_sk AND inv_warehouse_sk = w_warehouse_sk
  AND inv_date_sk = d_date_sk AND d_date BETWEEN CAST('2000-03-11' AS DATE) - INTERVAL '30' DAY AND CAST('2000-03-11' AS DATE) + INTERVAL '30' DAY
GROUP BY w_warehouse_name, i_item_id
HAVING sum(CASE WHEN d_date >= CAST('2000-03-11' AS DATE) THEN inv_quantity_on_hand ELSE 0 END)
       / nullif(sum(CASE WHEN d_date < CAST('2000-03-11' AS DATE) THEN inv_quantity_on_hand ELSE 0 END), 0) BETWEEN 2.0 / 3.0 AND 3.0 / 2.0
ORDER BY w_warehouse_name, i_item_id
LIMIT 100;

-- Sessionization: gaps over 30 minutes start a new session
WITH ordered AS (
  SELECT user_id, ts, lag(ts) OVER (PARTITION BY user_id ORDER BY ts) AS prev_ts FROM events),
flagged AS (
  SELECT user_id, ts, CASE WHEN prev_ts IS NULL OR ts - prev_ts > INTERVAL '30 minutes' THEN 1 ELSE 0 END AS is_new FROM ordered),
sessions AS (
  SELECT user_id, ts, sum(is_new) OVER (PARTITION BY user_id ORDER BY ts ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS session_id FROM flagged)
SELECT user_id, session_id, min(ts) AS started, max(ts) AS ended, count(*) AS events
FROM sessions GROUP BY user_id, session_id HAVING count(*) > 1 ORDER BY user_id, session_id;

-- Funnel conversion by cohort week
SELECT date_trunc('week', s.signup_at) AS cohort,
       count(DISTINCT s.user_id) AS signed_up,
       count(DISTINCT a.user_id) FILTER (WHERE a.kind = 'activate') AS activated,
       count(DISTINCT p.user_id) AS paid,
       round(100.0 * count(DISTINCT p.user_id) / nullif(count(DISTINCT s.user_id), 0), 2) AS paid_pct
FROM signups s
LEFT JOIN actions a ON a.user_id = s.user_id AND a.at BETWEEN s.signup_at AND s.signup_at + INTERVAL '7 days'
LEFT JOIN payments p ON p.user_id = s.user_id AND NOT EXISTS (SELECT 1 FROM refunds r WHERE r.payment_id = p.id)
GROUP BY 1 ORDER BY 1;
-- More everyday forms
SELECT a, sum(b) OVER w FROM t WINDOW w AS (PARTITION BY a ORDER BY c);
SELECT * FROM t WHERE a IN (SELECT a FROM u) AND b NOT IN (SELECT b FROM v);
SELECT struct(1 AS a), array_agg(DISTINCT x), count(DISTINCT (a, b)) FROM t;
SELECT date_trunc('day', ts), to_date(s), current_time, now() FROM t;
SELECT * FROM t1 CROSS JOIN UNNEST(t1.arr) AS u(x);
SELECT CAST(x AS DECIMAL(10, 2)), CAST(y AS VARCHAR), x::FLOAT, TRY_CAST(z AS BIGINT), CAST(ts AS TIMESTAMP WITH TIME ZONE) FROM t;
SELECT a, b FROM t ORDER BY a LIMIT 5 OFFSET 5;
SELECT COUNT(*) FILTER (WHERE x) OVER (PARTITION BY y) FROM t;
SELECT * FROM (VALUES (1), (2)) AS v(x) WHERE x > 1;
SELECT ARRAY[1, 2] || ARRAY[3], [1, 2][1], array_element([1], 1) FROM t;
SELECT x FROM t WHERE x LIKE 'a%' OR x ILIKE 'B%' OR x SIMILAR TO 'c%';
SELECT approx_median(x), median(x), var_samp(x), stddev_pop(x), first_value(x ORDER BY y) FROM t;
SELECT x FROM t GROUP BY GROUPING SETS ((x), ()) HAVING grouping(x) = 0;
SELECT x FROM t INTERSECT ALL SELECT x FROM u;
SELECT regexp_replace(s, 'a', 'b', 'g'), lpad(s, 5, '0'), btrim(s), initcap(s), md5(s), sha256(s) FROM t;
SELECT * FROM t WHERE ts > TIMESTAMP '2024-01-01 00:00:00' AND d = DATE '2024-01-01' AND tm < TIME '12:00:00';
SELECT interval '1' year + interval '2' month, INTERVAL '5 minutes' FROM t;
EXPLAIN VERBOSE SELECT 1;
SELECT 1 AS "quoted alias", t."Col" FROM t;
