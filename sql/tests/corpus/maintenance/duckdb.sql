ANALYZE;
ANALYZE orders;
VACUUM;
VACUUM orders;
VACUUM ANALYZE orders;
COMMENT ON TABLE orders IS 'One row per order';
COMMENT ON COLUMN orders.total IS 'Total in cents';
