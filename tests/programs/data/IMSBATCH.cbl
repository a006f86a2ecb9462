000100 IDENTIFICATION DIVISION.                                         IMSBATCH
000200 PROGRAM-ID. IMSBATCH.                                            IMSBATCH
000300*    IMS batch update: reads customer roots and their order       IMSBATCH
000400*    segments, inserts an audit segment per order.                IMSBATCH
000500 ENVIRONMENT DIVISION.                                            IMSBATCH
000600 DATA DIVISION.                                                   IMSBATCH
000700 WORKING-STORAGE SECTION.                                         IMSBATCH
000800 01  DLI-FUNCTIONS.                                               IMSBATCH
000900     05  DLI-GU              PIC X(4) VALUE 'GU  '.               IMSBATCH
001000     05  DLI-GN              PIC X(4) VALUE 'GN  '.               IMSBATCH
001100     05  DLI-GNP             PIC X(4) VALUE 'GNP '.               IMSBATCH
001200     05  DLI-ISRT            PIC X(4) VALUE 'ISRT'.               IMSBATCH
001300 01  WS-FUNC                 PIC X(4).                            IMSBATCH
001400 01  CUST-SSA.                                                    IMSBATCH
001500     05  CUST-SEG-NAME       PIC X(8) VALUE 'CUSTOMER'.           IMSBATCH
001600     05  CUST-QUAL           PIC X    VALUE '('.                  IMSBATCH
001700     05  CUST-KEY-NAME       PIC X(8) VALUE 'CUSTNO  '.           IMSBATCH
001800     05  CUST-OP             PIC X(2) VALUE ' ='.                 IMSBATCH
001900     05  CUST-KEY            PIC X(8).                            IMSBATCH
002000     05  FILLER              PIC X    VALUE ')'.                  IMSBATCH
002100 01  ORDER-SSA               PIC X(9) VALUE 'ORDER    '.          IMSBATCH
002200 01  AUDIT-SSA.                                                   IMSBATCH
002300     05  AUDIT-SEG-NAME      PIC X(8).                            IMSBATCH
002400     05  FILLER              PIC X    VALUE SPACE.                IMSBATCH
002500 01  WS-CUSTOMER             PIC X(120).                          IMSBATCH
002600 01  WS-ORDER                PIC X(80).                           IMSBATCH
002700 01  WS-AUDIT                PIC X(60).                           IMSBATCH
002800 01  WS-END-FLAG             PIC X    VALUE 'N'.                  IMSBATCH
002900     88  NO-MORE-ORDERS      VALUE 'Y'.                           IMSBATCH
003000 LINKAGE SECTION.                                                 IMSBATCH
003100 01  IO-PCB.                                                      IMSBATCH
003200     05  IO-LTERM            PIC X(8).                            IMSBATCH
003300     05  FILLER              PIC X(2).                            IMSBATCH
003400     05  IO-STATUS           PIC X(2).                            IMSBATCH
003500 01  DB-PCB.                                                      IMSBATCH
003600     05  DB-DBD-NAME         PIC X(8).                            IMSBATCH
003700     05  DB-SEG-LEVEL        PIC X(2).                            IMSBATCH
003800     05  DB-STATUS           PIC X(2).                            IMSBATCH
003900 PROCEDURE DIVISION.                                              IMSBATCH
004000 0000-MAIN.                                                       IMSBATCH
004100     ENTRY 'DLITCBL' USING IO-PCB DB-PCB.                         IMSBATCH
004200     MOVE '00000042' TO CUST-KEY                                  IMSBATCH
004300     CALL 'CBLTDLI' USING DLI-GU DB-PCB WS-CUSTOMER CUST-SSA      IMSBATCH
004400     IF DB-STATUS = SPACES                                        IMSBATCH
004500         PERFORM 1000-READ-ORDERS UNTIL NO-MORE-ORDERS            IMSBATCH
004600     END-IF                                                       IMSBATCH
004700     GOBACK.                                                      IMSBATCH
004800 1000-READ-ORDERS.                                                IMSBATCH
004900     CALL 'CBLTDLI' USING DLI-GNP DB-PCB WS-ORDER ORDER-SSA       IMSBATCH
005000     EVALUATE DB-STATUS                                           IMSBATCH
005100         WHEN SPACES                                              IMSBATCH
005200             MOVE 'AUDIT' TO AUDIT-SEG-NAME                       IMSBATCH
005300             MOVE 'ISRT' TO WS-FUNC                               IMSBATCH
005400             CALL 'CBLTDLI' USING WS-FUNC DB-PCB WS-AUDIT         IMSBATCH
005500                                  CUST-SSA AUDIT-SSA              IMSBATCH
005600         WHEN 'GE'                                                IMSBATCH
005700             SET NO-MORE-ORDERS TO TRUE                           IMSBATCH
005800         WHEN OTHER                                               IMSBATCH
005900             DISPLAY 'IMSBATCH DL/I STATUS ' DB-STATUS            IMSBATCH
006000             SET NO-MORE-ORDERS TO TRUE                           IMSBATCH
006100     END-EVALUATE.                                                IMSBATCH
