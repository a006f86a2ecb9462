      *---------------------------------------------------------------- REACH
      * REACH: checks each account against its credit limit.            REACH
      *---------------------------------------------------------------- REACH
       IDENTIFICATION DIVISION.
       PROGRAM-ID. REACH.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT ACCT-FILE ASSIGN TO ACCTIN
               FILE STATUS IS ACCT-STATUS.
           SELECT LIMIT-FILE ASSIGN TO LIMITS
               ORGANIZATION IS INDEXED
               ACCESS MODE IS RANDOM
               RECORD KEY IS LIM-KEY
               FILE STATUS IS LIM-STATUS.
       DATA DIVISION.
       FILE SECTION.
       FD  ACCT-FILE.
       01  ACCT-REC.
           05  ACCT-ID             PIC X(6).
           05  ACCT-BAL            PIC S9(7)V99 COMP-3.
           05  ACCT-LIMIT          PIC S9(7)V99 COMP-3.
           05  ACCT-RATE           COMP-2.
       FD  LIMIT-FILE.
       01  LIMIT-REC.
           05  LIM-KEY             PIC X(6).
           05  LIM-MAX             PIC 9(7).
       WORKING-STORAGE SECTION.
       01  ACCT-STATUS.
           05  ACCT-STAT1          PIC X.
           05  ACCT-STAT2          PIC X.
       01  LIM-STATUS              PIC XX.
           88  LIM-FOUND           VALUE '00'.
           88  LIM-MISSING         VALUE '23'.
       01  WS-EOF                  PIC X VALUE 'N'.
           88  AT-EOF              VALUE 'Y'.
       01  WS-OVER                 PIC 9(5) COMP VALUE 0.
       PROCEDURE DIVISION.
           OPEN INPUT ACCT-FILE LIMIT-FILE
           IF ACCT-STATUS NOT = '00'
               DISPLAY 'REACH: CANNOT OPEN ACCOUNTS ' ACCT-STATUS
               MOVE 16 TO RETURN-CODE
               STOP RUN
           END-IF
           PERFORM 1000-READ
           PERFORM 2000-ACCOUNT UNTIL AT-EOF
           CLOSE ACCT-FILE LIMIT-FILE
           DISPLAY 'REACH: OVER LIMIT ' WS-OVER
           STOP RUN.
       1000-READ.
           READ ACCT-FILE
               AT END SET AT-EOF TO TRUE
           END-READ.
       2000-ACCOUNT.
           IF ACCT-BAL > ACCT-LIMIT
               ADD 1 TO WS-OVER
           END-IF
           IF ACCT-RATE > 0.05
               DISPLAY 'REACH: HIGH RATE ' ACCT-ID
           END-IF
           MOVE ACCT-ID TO LIM-KEY
           READ LIMIT-FILE
               INVALID KEY CONTINUE
           END-READ
           IF LIM-MISSING
               DISPLAY 'REACH: NO LIMIT ' ACCT-ID
           ELSE
               IF ACCT-BAL NOT = LIM-MAX
                   DISPLAY 'REACH: LIMIT DIFFERS ' ACCT-ID
               END-IF
           END-IF
           PERFORM 1000-READ.
