USE analytics;
DESCRIBE orders;
