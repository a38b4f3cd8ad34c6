-- CREATE INDEX in generic SQL.
CREATE INDEX orders_customer_idx ON orders (customer_id);
CREATE UNIQUE INDEX IF NOT EXISTS users_email_key ON users (email DESC);
CREATE INDEX users_name_idx ON users USING btree (last_name, first_name);
CREATE INDEX active_idx ON users (last_seen) WHERE active = TRUE;
