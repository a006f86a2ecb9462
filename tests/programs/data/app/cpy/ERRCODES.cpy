           05  ERR-CODES.
               10  ERR-NOT-FOUND       PIC 9(4) VALUE 1001.
               10  ERR-CLOSED          PIC 9(4) VALUE 1002.
