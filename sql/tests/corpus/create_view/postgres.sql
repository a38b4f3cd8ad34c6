CREATE VIEW rw_view1 AS SELECT a, b FROM base_tbl WHERE a > 0 WITH LOCAL CHECK OPTION;
CREATE OR REPLACE VIEW rw_view2 AS SELECT * FROM rw_view1 WHERE a < 10 WITH CASCADED CHECK OPTION;
CREATE VIEW rw_view3 AS SELECT * FROM base_tbl WITH CHECK OPTION;
CREATE VIEW secure_v WITH (security_barrier = true) AS SELECT * FROM customer WHERE name = current_user;
CREATE VIEW v_opts (x, y) WITH (check_option = local, security_invoker) AS SELECT a, b FROM t;
CREATE TEMP VIEW tv WITH (security_barrier) AS SELECT 1 AS one;
CREATE RECURSIVE VIEW nums (n) AS VALUES (1) UNION ALL SELECT n + 1 FROM nums WHERE n < 5;
CREATE OR REPLACE TEMP RECURSIVE VIEW tree (id) AS SELECT 1 UNION ALL SELECT id + 1 FROM tree WHERE id < 3;
