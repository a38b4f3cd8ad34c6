-- Data-modifying statements with a leading WITH, multi-column and
-- subscripted assignments, ONLY, CURRENT OF, and INSERT's PostgreSQL clauses.
WITH new_rows AS (SELECT id, name FROM staging WHERE batch = 3)
INSERT INTO accounts (id, name) SELECT id, name FROM new_rows;
WITH RECURSIVE sub(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM sub WHERE id < 10)
INSERT INTO numbers SELECT id FROM sub RETURNING *;
WITH stale AS (SELECT id FROM sessions WHERE seen < now() - interval '1 day')
UPDATE sessions SET active = false FROM stale WHERE sessions.id = stale.id;
WITH gone AS (SELECT id FROM users WHERE deleted)
DELETE FROM orders USING gone WHERE orders.user_id = gone.id RETURNING orders.id;
UPDATE inventory SET (qty, updated) = (qty - 1, now()) WHERE sku = 'A-1';
UPDATE inventory SET (qty, price) = (SELECT q, p FROM supply WHERE supply.sku = inventory.sku);
UPDATE inventory SET (qty) = ROW(0) WHERE qty < 0;
UPDATE arrays SET vals[1] = 10, grid[2][3] = 0, vals[1:2] = '{1,2}' WHERE id = 1;
UPDATE people SET address.city = 'Oslo', address.zip = DEFAULT;
UPDATE people SET tags[1].label = 'x', (name, nick[2]) = ('a', 'b');
UPDATE ONLY parent_table SET flag = DEFAULT;
UPDATE t AS x SET a = x.a + 1 WHERE CURRENT OF cur;
DELETE FROM ONLY parent_table WHERE id > 100;
DELETE FROM t WHERE CURRENT OF cur;
INSERT INTO t AS target (a, b) VALUES (1, 2)
  ON CONFLICT (a) DO UPDATE SET b = target.b + excluded.b;
INSERT INTO t DEFAULT VALUES;
INSERT INTO t DEFAULT VALUES RETURNING id;
INSERT INTO ident (id, v) OVERRIDING SYSTEM VALUE VALUES (10, 'x');
INSERT INTO ident OVERRIDING USER VALUE SELECT * FROM ident_src;
INSERT INTO t VALUES (DEFAULT, 1), (2, DEFAULT);
INSERT INTO t (a, b) VALUES (1, 'x') ON CONFLICT (a, b) WHERE b IS NOT NULL DO NOTHING;
INSERT INTO users (email) VALUES ('A@x') ON CONFLICT ((lower(email))) DO NOTHING;
INSERT INTO users (email, n) VALUES ('a', 1)
  ON CONFLICT (email COLLATE "C") DO UPDATE SET (n, seen) = (users.n + 1, now()) WHERE users.n < 10;
INSERT INTO t VALUES (1) ON CONFLICT ON CONSTRAINT t_pkey DO UPDATE SET (a, b) = ROW(excluded.a, 0);
