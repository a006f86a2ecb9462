       IDENTIFICATION DIVISION.
       PROGRAM-ID. ARMS.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT ORDER-FILE ASSIGN TO ORDERS
               FILE STATUS IS WS-ORDER-STATUS.
       DATA DIVISION.
       FILE SECTION.
       FD  ORDER-FILE.
       01  ORDER-REC.
           05  ORD-TYPE        PIC X.
               88  ORD-RETAIL  VALUE 'R'.
               88  ORD-BULK    VALUE 'B'.
           05  ORD-QTY         PIC 9(3).
           05  ORD-AMT         PIC S9(5)V99.
           05  ORD-LEVEL       PIC 9.
               88  ORD-MID     VALUE 3 THRU 7.
           05  ORD-CODE        PIC X(3).
       WORKING-STORAGE SECTION.
       01  WS-ORDER-STATUS     PIC XX.
       01  WS-EOF              PIC X VALUE 'N'.
           88  AT-EOF          VALUE 'Y'.
       01  WS-TOTAL            PIC S9(7)V99 VALUE ZERO.
       PROCEDURE DIVISION.
       0000-MAIN.
           OPEN INPUT ORDER-FILE
           PERFORM 1000-READ
           PERFORM 2000-ORDER UNTIL AT-EOF
           CLOSE ORDER-FILE
           STOP RUN.
       1000-READ.
           READ ORDER-FILE
               AT END SET AT-EOF TO TRUE
           END-READ.
       2000-ORDER.
           EVALUATE TRUE
               WHEN ORD-QTY > 500
                   DISPLAY 'LARGE'
               WHEN ORD-QTY > 100
                   DISPLAY 'MEDIUM'
               WHEN OTHER
                   DISPLAY 'SMALL'
           END-EVALUATE
           IF NOT ORD-RETAIL
               IF ORD-AMT < -999.99
                   DISPLAY 'REFUND'
               ELSE
                   ADD ORD-AMT TO WS-TOTAL
               END-IF
           END-IF
           IF ORD-MID
               DISPLAY 'MID'
           ELSE
               DISPLAY 'EDGE'
           END-IF
           IF NOT (ORD-BULK AND ORD-CODE = 'XYZ')
               DISPLAY 'ORDINARY'
           END-IF
           PERFORM 1000-READ.
