      * Symbolic map of mapset CUSTSET, map CUSTMAP (BMS generated layout)
       01  CUSTMAPI.
           02  FILLER PIC X(12).
           02  CUSTNOL    COMP  PIC  S9(4).
           02  CUSTNOF    PICTURE X.
           02  FILLER REDEFINES CUSTNOF.
             03 CUSTNOA    PICTURE X.
           02  CUSTNOI  PIC X(6).
           02  CNAMEL    COMP  PIC  S9(4).
           02  CNAMEF    PICTURE X.
           02  FILLER REDEFINES CNAMEF.
             03 CNAMEA    PICTURE X.
           02  CNAMEI  PIC X(30).
           02  MSGL    COMP  PIC 000100*---------------------------------------------------------------- BATCHUPD
000200* BATCHUPD: applies the day's transactions to the customer master BATCHUPD
000300* and prints an exception report.                                 BATCHUPD
000400*---------------------------------------------------------------- BATCHUPD
000500 IDENTIFICATION DIVISION.                                         BATCHUPD
000600 PROGRAM-ID. BATCHUPD.                                            BATCHUPD
000700 AUTHOR. FERROWICK TEST SUITE.                                    BATCHUPD
000800 DATE-WRITTEN. 2026-12-31.                                        BATCHUPD
000900 ENVIRONMENT DIVISION.                                            BATCHUPD
001000 CONFIGURATION SECTION.                                           BATCHUPD
001100 SOURCE-COMPUTER. IBM-ZSERIES.                                    BATCHUPD
001200 OBJECT-COMPUTER. IBM-ZSERIES.                                    BATCHUPD
001300 SPECIAL-NAMES.                                                   BATCHUPD
001400     C01 IS TOP-OF-PAGE.                                          BATCHUPD
001500 INPUT-OUTPUT SECTION.                                            BATCHUPD
001600 FILE-CONTROL.                                                    BATCHUPD
001700     SELECT TRANS-FILE ASSIGN TO TRANSIN                          BATCHUPD
001800         ORGANIZATION IS SEQUENTIAL                               BATCHUPD
001900         FILE STATUS IS WS-TRANS-STATUS.                          BATCHUPD
002000     SELECT CUST-MASTER ASSIGN TO CUSTMAST                        BATCHUPD
002100         ORGANIZATION IS INDEXED                                  BATCHUPD
002200         ACCESS MODE IS DYNAMIC                                   BATCHUPD
002300         RECORD KEY IS CM-CUST-ID                                 BATCHUPD
002400         ALTERNATE RECORD KEY IS CM-NAME WITH DUPLICATES          BATCHUPD
002500         FILE STATUS IS WS-MAST-STATUS.                           BATCHUPD
002600     SELECT REPORT-FILE ASSIGN TO UT-S-RPTOUT.                    BATCHUPD
002700 DATA DIVISION.                                                   BATCHUPD
002800 FILE SECTION.                                                    BATCHUPD
002900 FD  TRANS-FILE                                                   BATCHUPD
003000     RECORDING MODE IS F                                          BATCHUPD
003100     BLOCK CONTAINS 0 RECORDS                                     BATCHUPD
003200     RECORD CONTAINS 80 CHARACTERS                                BATCHUPD
003300     LABEL RECORDS ARE STANDARD.                                  BATCHUPD
003400 01  TRANS-RECORD.                                                BATCHUPD
003500     05  TR-CUST-ID          PIC X(8).                            BATCHUPD
003600     05  TR-CODE             PIC X.                               BATCHUPD
003700         88  TR-ADD          VALUE 'A'.                           BATCHUPD
003800         88  TR-CHANGE       VALUE 'C'.                           BATCHUPD
003900         88  TR-DELETE       VALUE 'D'.                           BATCHUPD
004000         88  TR-VALID        VALUES 'A' 'C' 'D'.                  BATCHUPD
004100     05  TR-AMOUNT           PIC S9(7)V99 COMP-3.                 BATCHUPD
004200     05  TR-NAME             PIC X(30).                           BATCHUPD
004300     05  FILLER              PIC X(36).                           BATCHUPD
004400 FD  CUST-MASTER                                                  BATCHUPD
004500     RECORD IS VARYING IN SIZE FROM 60 TO 460 CHARACTERS          BATCHUPD
004600         DEPENDING ON WS-REC-LEN.                                 BATCHUPD
004700 01  CUST-RECORD.                                                 BATCHUPD
004800     05  CM-CUST-ID          PIC X(8).                            BATCHUPD
004900     05  CM-NAME             PIC X(30).                        S9(4).
           02  MSGF    PICTURE X.
           02  FILLER REDEFINES MSGF.
             03 MSGA    PICTURE X.
           02  MSGI  PIC X(79).
       01  CUSTMAPO REDEFINES CUS    BATCHUPD
005000     05  CM-BALANCE          PIC S9(9)V99 COMP-3 VALUE ZERO.      BATCHUPD
005100     05  CM-ORDER-COUNT      PIC 9(3) COMP.                       BATCHUPD
005200     05  CM-ORDERS OCCURS 0 TO 20 TIMES                           BATCHUPD
005300             DEPENDING ON CM-ORDER-COUNT                          BATCHUPD
005400             ASCENDING KEY IS CM-ORDER-DATE                       BATCHUPD
005500             INDEXED BY CM-IDX.                                   BATCHUPD
005600         10  CM-ORDER-DATE   PIC 9(8).                            BATCHUPD
005700         10  CM-ORDER-AMT    PIC S9(5)V99 COMP-3.                 BATCHUPD
005800 FD  REPORT-FILE.                                                 BATCHUPD
005900 01  REPORT-LINE             PIC X(132).                          BATCHUPD
006000 WORKING-STORAGE SECTION.                                         BATCHUPD
006100 01  WS-TRANS-STATUS         PIC XX VALUE SPACES.                 BATCHUPD
006200     88  TRANS-OK            VALUE '00'.                          BATCHUPD
006300     88  TRANS-EOF           VALUE '10'.                          BATCHUPD
006400 01  WS-MAST-STATUS          PIC XX.                              BATCHUPD
006500     88  MAST-OK             VALUE '00' THRU '09'.                BATCHUPD
006600     88  MAST-NOT-FOUND      VALUE '23'.                          BATCHUPD
006700 01  WS-REC-LEN              PIC 9(4) COMP VALUE 60.              BATCHUPD
006800 01  WS-COUNTERS.                                                 BATCHUPD
006900     05  WS-READ-COUNT       PIC S9(7) COMP-3 VALUE ZERO.         BATCHUPD
007000     05  WS-ERROR-COUNT      PIC S9(7) COMP-3 VALUE ZERO.         BATCHUPD
007100 01  WS-DATE.                                                     BATCHUPD
007200     05  WS-YEAR             PIC 9(4).    TMAPI.
           02  FILLER PIC X(12).
           02  FILLER PICTURE X(3).
           02  CUSTNOO  PIC X(6).                        BATCHUPD
007300     05  WS-MONTH            PIC 99.                              BATCHUPD
007400     05  WS-DAY              PIC 99.                              BATCHUPD
007500 01  WS-DATE-NUM REDEFINES WS-DATE PIC 9(8).                      BATCHUPD
007600 01  WS-EXCEPTION-LINE
           02  FILLER PICTURE X(3).
           02  CNAMEO  PIC X(30).
           02  FILLER PICTURE X(3).
        .                                           BATCHUPD
007700     05  FILLER              PIC X(10) VALUE 'EXCEPTION '.        BATCHUPD
007800     05  EX-CUST-ID          PIC X(8).                            BATCHUPD
007900     05  FILLER              PIC X(2) VALUE SPACES.               BATCHUPD
008000     05  EX-AMOUNT           PIC ZZ,ZZZ,ZZ9.99-.                  BATCHUPD
008100     05  FILLER              PIC X(2) VALUE SPACES.           02  MSGO        BATCHUPD
008200     05  EX- PIC X(79REASON)       .
 