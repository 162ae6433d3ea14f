{ Runs transfer_write.pde, then transfer_read.pde, which reads what the first one wrote. }
BATCH 'transfer_write' 'transfer_read'
END
