COPY orders FROM STDIN;
COPY orders (id, total) TO STDOUT WITH (FORMAT csv, HEADER);
COPY orders FROM '/data/orders.csv' WITH CSV HEADER;
