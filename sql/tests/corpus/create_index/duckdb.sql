-- CREATE INDEX in DuckDB: ART indexes over columns and expressions.
CREATE INDEX orders_customer_idx ON orders (customer_id);
CREATE UNIQUE INDEX users_email_key ON users (email);
CREATE INDEX IF NOT EXISTS events_day_idx ON events (date_trunc('day', created_at));
CREATE INDEX sums_idx ON line_items ((price * quantity), sku);
CREATE INDEX art_idx ON items USING ART (code);
