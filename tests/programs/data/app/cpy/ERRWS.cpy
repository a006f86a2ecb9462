       01  ERR-AREA.
           05  ERR-CODE                PIC 9(4) VALUE ZERO.
           05  ERR-TEXT                PIC X(60) VALUE 'CUSTOMER NOT FOUND
      -    ' OR NOT ACTIVE'.
           COPY ERRCODES.
