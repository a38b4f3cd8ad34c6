CREATE TRIGGER audit_ins AFTER INSERT ON accounts FOR EACH ROW EXECUTE FUNCTION audit_row();
CREATE TRIGGER stamp BEFORE UPDATE OF balance ON accounts FOR EACH ROW WHEN (NEW.balance < 0) EXECUTE FUNCTION reject_negative('balance');
