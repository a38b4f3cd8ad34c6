/* Everyday analytics: sessions, funnels, cohorts, moving averages,
   recursive hierarchies and casts of every kind. */

WITH RECURSIVE org (employee_id, manager_id, depth, path) AS (
    SELECT employee_id, manager_id, 0, CAST(employee_id AS VARCHAR)
    FROM employees
    WHERE manager_id IS NULL
    UNION ALL
    SELECT e.employee_id, e.manager_id, o.depth + 1, o.path || '/' || CAST(e.employee_id AS VARCHAR)
    FROM employees AS e
    JOIN org AS o ON e.manager_id = o.employee_id
)
SELECT depth, count(*) AS people, max(path) AS deepest_path
FROM org
GROUP BY depth
ORDER BY depth;

SELECT user_id,
       event_time,
       sum(is_new_session) OVER (PARTITION BY user_id ORDER BY event_time
                                 ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) AS session_id
FROM (
    SELECT user_id, event_time,
           CASE WHEN event_time - lag(event_time) OVER (PARTITION BY user_id ORDER BY event_time)
                     > INTERVAL '30' MINUTE
                  OR lag(event_time) OVER (PARTITION BY user_id ORDER BY event_time) IS NULL
                THEN 1 ELSE 0 END AS is_new_session
    FROM events
) AS marked;

SELECT date_trunc('week', signup_date) AS cohort,
       count(DISTINCT u.user_id) AS users,
       count(DISTINCT CASE WHEN o.created_at < u.signup_date + INTERVAL '7' DAY THEN o.user_id END)
           AS converted_week_1,
       round(100.0 * count(DISTINCT CASE WHEN o.created_at < u.signup_date + INTERVAL '30' DAY
                                         THEN o.user_id END) / count(DISTINCT u.user_id), 2) AS pct_30d
FROM users AS u
LEFT JOIN orders AS o ON o.user_id = u.user_id
WHERE u.signup_date >= DATE '2023-01-01'
GROUP BY 1
ORDER BY 1;

SELECT store_id,
       day,
       revenue,
       avg(revenue) OVER w AS moving_avg_7d,
       revenue - lag(revenue, 7) OVER (PARTITION BY store_id ORDER BY day) AS wow_change,
       percent_rank() OVER (PARTITION BY day ORDER BY revenue DESC) AS pct_rank,
       ntile(4) OVER (ORDER BY revenue) AS quartile,
       first_value(revenue) OVER (PARTITION BY store_id ORDER BY day) AS first_revenue
FROM daily_revenue
WINDOW w AS (PARTITION BY store_id ORDER BY day ROWS BETWEEN 6 PRECEDING AND CURRENT ROW)
ORDER BY store_id, day;

SELECT region, product, channel, sum(amount) AS total, count(*) FILTER (WHERE amount > 100) AS large
FROM sales
GROUP BY GROUPING SETS ((region, product), (region, channel), (region), ())
HAVING sum(amount) > 0;

SELECT region, product, sum(amount)
FROM sales
GROUP BY CUBE (region, product);

SELECT c.customer_id, recent.order_id, recent.total
FROM customers AS c
CROSS JOIN LATERAL (
    SELECT o.order_id, o.total
    FROM orders AS o
    WHERE o.customer_id = c.customer_id
    ORDER BY o.created_at DESC
    LIMIT 3
) AS recent;

SELECT CAST(price AS DOUBLE) * quantity AS gross,
       TRY_CAST(discount AS DECIMAL(10,2)) AS discount,
       amount::REAL / nullif(count, 0)::FLOAT8 AS ratio,
       CAST('2024-02-29' AS DATE) + 1 AS next_day,
       CAST(ts AS TIMESTAMP) AT TIME ZONE 'UTC' AS utc_ts,
       EXTRACT(EPOCH FROM finished_at - started_at) AS seconds
FROM measurements
WHERE kind IN ('a', 'b', 'c') AND value BETWEEN -1.5e3 AND 1.5e3;

SELECT department,
       percentile_cont(0.5) WITHIN GROUP (ORDER BY salary) AS median_salary,
       string_agg(name, ', ' ORDER BY name) AS members,
       array_agg(DISTINCT title) AS titles
FROM staff
GROUP BY department;

SELECT DISTINCT ON (customer_id) customer_id, order_id, created_at
FROM orders
ORDER BY customer_id, created_at DESC;

SELECT product_id, sum(quantity) AS units
FROM order_items
WHERE order_id IN (SELECT order_id FROM orders WHERE status <> 'cancelled')
  AND product_id NOT IN (SELECT product_id FROM discontinued)
GROUP BY product_id
QUALIFY row_number() OVER (ORDER BY sum(quantity) DESC) <= 10;

SELECT t.* EXCLUDE (password_hash), u.name
FROM accounts AS t
JOIN unnest(ARRAY[1, 2, 3]) AS u(id) ON t.id = u.id;

INSERT INTO daily_summary (day, revenue, orders)
SELECT CAST(created_at AS DATE), sum(total), count(*)
FROM orders
WHERE created_at >= CURRENT_DATE - INTERVAL '1' DAY
GROUP BY 1;

UPDATE inventory SET quantity = quantity - s.sold
FROM (SELECT product_id, sum(quantity) AS sold FROM order_items GROUP BY product_id) AS s
WHERE inventory.product_id = s.product_id;

DELETE FROM sessions WHERE last_seen < now() - INTERVAL '90' DAY;

CREATE TABLE IF NOT EXISTS features (
    entity_id BIGINT NOT NULL,
    feature VARCHAR(64),
    value DOUBLE PRECISION,
    updated_at TIMESTAMP WITH TIME ZONE
);
