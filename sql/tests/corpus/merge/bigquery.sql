MERGE dataset.inventory T
USING dataset.new_arrivals S
ON T.product = S.product
WHEN MATCHED THEN UPDATE SET quantity = T.quantity + S.quantity
WHEN NOT MATCHED BY SOURCE THEN DELETE
WHEN NOT MATCHED THEN INSERT (product, quantity) VALUES (S.product, S.quantity);
