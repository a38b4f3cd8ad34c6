MERGE INTO customer_account ca
USING recent_transactions t
ON t.customer_id = ca.customer_id
WHEN MATCHED THEN
  UPDATE SET balance = balance + transaction_value
WHEN NOT MATCHED THEN
  INSERT (customer_id, balance)
  VALUES (t.customer_id, t.transaction_value);
MERGE INTO wines w
USING wine_stock_changes s
ON s.winename = w.winename
WHEN NOT MATCHED AND s.stock_delta > 0 THEN
  INSERT VALUES (s.winename, s.stock_delta)
WHEN MATCHED AND w.stock + s.stock_delta > 0 THEN
  UPDATE SET stock = w.stock + s.stock_delta
WHEN MATCHED THEN
  DELETE;
MERGE INTO target AS t
USING (SELECT id, sum(amount) AS amount FROM staging GROUP BY id) AS s
ON t.id = s.id
WHEN MATCHED AND s.amount = 0 THEN DO NOTHING
WHEN MATCHED THEN UPDATE SET amount = s.amount, updated_at = now()
WHEN NOT MATCHED BY TARGET THEN INSERT (id, amount) VALUES (s.id, s.amount)
WHEN NOT MATCHED BY SOURCE THEN DELETE
RETURNING merge_action(), t.*;
MERGE INTO stock s
USING products p ON s.product_id = p.id
WHEN NOT MATCHED THEN INSERT DEFAULT VALUES
WHEN NOT MATCHED BY SOURCE AND s.qty = 0 THEN UPDATE SET qty = DEFAULT;
MERGE INTO items i
USING (VALUES (1, 'a'), (2, 'b')) AS v (id, name)
ON i.id = v.id
WHEN NOT MATCHED THEN INSERT (id, name) VALUES (v.id, DEFAULT);
