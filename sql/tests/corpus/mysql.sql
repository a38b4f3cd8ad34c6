# MySQL: backticks, hash comments, LIMIT offset, count
SELECT `order id`, `t`.`x` FROM `db`.`orders` AS `t` WHERE a DIV 2 = 1 AND b REGEXP '^a' LIMIT 10, 20;
SELECT "double quoted string", 'back\\slash\'s' FROM t -- a comment
  WHERE x <=> NULL;
SELECT CAST(x AS UNSIGNED), CAST(y AS SIGNED INTEGER), CAST(z AS DECIMAL(10,2) UNSIGNED) FROM t;
CREATE TABLE t (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY, name VARCHAR(10) COMMENT 'the name');
SELECT a FROM t ORDER BY a DESC LIMIT 5 OFFSET 2;
