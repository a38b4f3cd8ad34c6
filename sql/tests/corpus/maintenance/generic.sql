ANALYZE orders;
VACUUM;
COMMENT ON TABLE orders IS 'One row per order';
COMMENT ON COLUMN orders.total IS NULL;
