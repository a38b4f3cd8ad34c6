USE shop;
DESCRIBE orders;
DESC shop.orders;
