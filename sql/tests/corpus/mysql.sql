# MySQL: backticks, hash comments, LIMIT offset, count
SELECT `order id`, `t`.`x` FROM `db`.`orders` AS `t` WHERE a DIV 2 = 1 AND b REGEXP '^a' LIMIT 10, 20;
SELECT "double quoted string", 'back\\slash\'s' FROM t -- a comment
  WHERE x <=> NULL;
SELECT CAST(x AS UNSIGNED), CAST(y AS SIGNED INTEGER), CAST(z AS DECIMAL(10,2) UNSIGNED) FROM t;
CREATE TABLE t (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10) COMMENT 'the name');
SELECT a FROM t ORDER BY a DESC LIMIT 5 OFFSET 2;
# Everyday MySQL analytics
SELECT DATE_FORMAT(created_at, '%Y-%m') AS month, COUNT(DISTINCT user_id) AS users, SUM(amount) AS revenue
FROM `orders` WHERE created_at >= NOW() - INTERVAL 30 DAY GROUP BY month ORDER BY month;
SELECT u.id, IFNULL(o.total, 0) AS total FROM users u LEFT JOIN (SELECT user_id, SUM(amount) AS total FROM orders GROUP BY user_id) o ON o.user_id = u.id LIMIT 100;
SELECT CONVERT(name USING utf8mb4), CAST(price AS DECIMAL(10, 2)), CONVERT(qty, SIGNED), CAST(ts AS DATETIME), CAST(d AS DATE) FROM products;
SELECT DATE_ADD(created_at, INTERVAL 1 DAY), DATE_SUB(NOW(), INTERVAL 2 HOUR), TIMESTAMPDIFF(MINUTE, a, b), DATEDIFF(b, a) FROM t;
SELECT IF(score > 50, 'pass', 'fail') AS result, GROUP_CONCAT(name ORDER BY name SEPARATOR ', ') AS names FROM students GROUP BY result;
SELECT GROUP_CONCAT(DISTINCT tag) FROM tags;
SELECT CONCAT_WS('-', a, b, c), SUBSTRING_INDEX(email, '@', -1), LPAD(id, 8, '0'), LOCATE('x', s) FROM t;
SELECT * FROM t WHERE name LIKE 'a\_%' AND code NOT REGEXP '^[0-9]+$' AND flag RLIKE 'y' AND x IS NOT NULL;
-- a comment after the statement
SELECT category, SUM(amount) FROM sales GROUP BY category WITH ROLLUP;
SELECT id, ROW_NUMBER() OVER (PARTITION BY category ORDER BY amount DESC) AS rn, SUM(amount) OVER w AS running
FROM sales WINDOW w AS (PARTITION BY category ORDER BY created_at ROWS UNBOUNDED PRECEDING);
WITH RECURSIVE seq (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 10) SELECT n FROM seq;
SELECT JSON_EXTRACT(doc, '$.a.b'), doc->'$.name', doc->>'$.name', JSON_UNQUOTE(JSON_EXTRACT(doc, '$.c')) FROM docs;
INSERT INTO counters (k, v) VALUES ('a', 1), ('b', 2) ON DUPLICATE KEY UPDATE v = v + VALUES(v);
INSERT IGNORE INTO t (a) VALUES (1);
REPLACE INTO t (a, b) VALUES (1, 2);
UPDATE orders SET status = 'shipped', shipped_at = NOW() WHERE id IN (1, 2, 3);
UPDATE orders o JOIN users u ON u.id = o.user_id SET o.vip = 1 WHERE u.tier = 'gold';
DELETE FROM logs WHERE created_at < '2024-01-01' LIMIT 1000;
CREATE TABLE IF NOT EXISTS `events` (`id` BIGINT UNSIGNED NOT NULL AUTO_INCREMENT, `name` VARCHAR(255) NOT NULL DEFAULT '', `ts` DATETIME DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (`id`)) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;
CREATE TEMPORARY TABLE tmp_totals AS SELECT user_id, SUM(amount) AS total FROM orders GROUP BY user_id;
DROP TEMPORARY TABLE IF EXISTS tmp_totals;
SELECT a, b FROM t1 STRAIGHT_JOIN t2 ON t1.id = t2.id;
SELECT 0x1F, b'101', X'ABCD', 1e3, .5, TRUE, FALSE, NULL FROM DUAL;
SELECT a % 3, a DIV 3, a << 1, a >> 1, a & b, a | b, a ^ b, ~a, a XOR b FROM t;
SELECT CASE WHEN a > 0 THEN 'pos' WHEN a < 0 THEN 'neg' ELSE 'zero' END, COALESCE(a, b, 0), GREATEST(a, b), LEAST(a, b) FROM t;
SELECT * FROM t1 NATURAL JOIN t2 CROSS JOIN t3 WHERE t1.a = 1;
SELECT EXTRACT(YEAR_MONTH FROM d), YEAR(d), MONTH(d), DAYOFWEEK(d), LAST_DAY(d), STR_TO_DATE('01/02/2024', '%m/%d/%Y') FROM t;
SELECT 'it''s', "say \"hi\"", 'tab\there' FROM t;
SELECT a FROM t ORDER BY a LIMIT 10 OFFSET 5;
EXPLAIN SELECT * FROM t WHERE a = 1;
SELECT * FROM (SELECT a, COUNT(*) AS c FROM t GROUP BY a HAVING c > 1) AS dup;
