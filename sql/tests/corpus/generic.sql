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
