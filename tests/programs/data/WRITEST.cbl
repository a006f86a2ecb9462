      * A WRITE whose status the program tests, in a paragraph it only
      * performs for one record type.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. WRITEST.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT IN-FILE ASSIGN TO INDD
               FILE STATUS IS IN-STATUS.
           SELECT OUT-FILE ASSIGN TO OUTDD
               ORGANIZATION IS INDEXED ACCESS MODE IS RANDOM
               RECORD KEY IS OUT-KEY
               FILE STATUS IS OUT-STATUS.
       DATA DIVISION.
       FILE SECTION.
       FD  IN-FILE.
       01  IN-REC.
           05 IN-KEY       PIC X(6).
           05 IN-TYPE      PIC X.
       FD  OUT-FILE.
       01  OUT-REC.
           05 OUT-KEY      PIC X(6).
           05 OUT-TYPE     PIC X.
       WORKING-STORAGE SECTION.
       01  IN-STATUS       PIC XX.
       01  OUT-STATUS      PIC XX.
       01  WS-EOF          PIC X VALUE 'N'.
       PROCEDURE DIVISION.
           OPEN INPUT IN-FILE
           OPEN I-O OUT-FILE
           PERFORM UNTIL WS-EOF = 'Y'
               READ IN-FILE
                   AT END MOVE 'Y' TO WS-EOF
                   NOT AT END
                       IF IN-TYPE = 'A'
                           PERFORM 2000-STORE
                       END-IF
               END-READ
           END-PERFORM
           CLOSE IN-FILE OUT-FILE
           STOP RUN.
       2000-STORE.
           MOVE IN-KEY TO OUT-KEY
           WRITE OUT-REC
               INVALID KEY DISPLAY 'DUPLICATE ' IN-KEY
           END-WRITE
           IF OUT-STATUS NOT = '00'
               DISPLAY 'WRITE FAILED ' OUT-STATUS
           END-IF.
