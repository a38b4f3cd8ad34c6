WITH d AS (DELETE FROM y RETURNING *) SELECT * FROM d;
WITH i AS (INSERT INTO orders (customer_id, total) VALUES (7, 12.5) RETURNING id),
     u AS (UPDATE customers SET last_order = now() WHERE id = 7 RETURNING *)
SELECT i.id, u.name FROM i, u;
WITH t AS (UPDATE products SET price = price * 1.05 RETURNING *) SELECT * FROM products;
WITH ins AS (INSERT INTO t (a) SELECT g FROM generate_series(1, 3) g ON CONFLICT DO NOTHING RETURNING a)
SELECT count(*) FROM ins;
WITH w AS MATERIALIZED (SELECT * FROM big_table) SELECT * FROM w AS w1 JOIN w AS w2 ON w1.key = w2.ref WHERE w2.key = 123;
WITH w AS NOT MATERIALIZED (SELECT * FROM big_table) SELECT * FROM w WHERE key = 123;
WITH d AS MATERIALIZED (DELETE FROM q WHERE done RETURNING id) SELECT id FROM d ORDER BY id;
WITH moved AS (
  DELETE FROM products WHERE date >= '2010-10-01' AND date < '2010-11-01' RETURNING *
), logged AS (
  INSERT INTO products_log SELECT * FROM moved RETURNING id
)
SELECT count(*) FROM logged;
WITH upd AS (
  UPDATE employees e SET sales_count = e.sales_count + 1 FROM accounts a
  WHERE a.sales_person = e.id AND a.name = 'Acme Corporation'
  RETURNING e.*
)
SELECT * FROM upd ORDER BY id;
WITH merged AS (
  MERGE INTO stock s USING deliveries d ON s.item = d.item
  WHEN MATCHED AND s.qty + d.qty = 0 THEN DELETE
  WHEN MATCHED THEN UPDATE SET qty = s.qty + d.qty
  WHEN NOT MATCHED THEN INSERT VALUES (d.item, d.qty)
  RETURNING merge_action(), s.*
)
SELECT * FROM merged;
WITH purged AS (
  WITH stale AS (SELECT id FROM sessions WHERE last_seen < now() - interval '1 day')
  DELETE FROM sessions USING stale WHERE sessions.id = stale.id RETURNING sessions.id
)
SELECT count(*) FROM purged;
WITH outer_cte AS (WITH inner_cte AS (SELECT 1 AS n) SELECT n + 1 AS n FROM inner_cte) SELECT * FROM outer_cte;
