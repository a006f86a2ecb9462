000100 IDENTIFICATION DIVISION.                                         CICSINQ 
000200 PROGRAM-ID. CICSINQ.                                             CICSINQ 
000300*    Pseudo-conversational customer inquiry.                      CICSINQ 
000400 DATA DIVISION.                                                   CICSINQ 
000500 WORKING-STORAGE SECTION.                                         CICSINQ 
000600 01  WS-RESP                 PIC S9(8) COMP.                      CICSINQ 
000700 01  WS-CUST-REC.                                                 CICSINQ 
000800     05  WS-CUST-ID          PIC X(8).                            CICSINQ 
000900     05  WS-CUST-NAME        PIC X(30).                           CICSINQ 
001000 01  WS-MAP-AREA             PIC X(200).                          CICSINQ 
001100 LINKAGE SECTION.                                                 CICSINQ 
001200 01  DFHCOMMAREA.                                                 CICSINQ 
001300     05  CA-STATE            PIC X.                               CICSINQ 
001400         88  CA-FIRST-TIME   VALUE LOW-VALUE.                     CICSINQ 
001500     05  CA-CUST-ID          PIC X(8).                            CICSINQ 
001600 PROCEDURE DIVISION USING DFHCOMMAREA.                            CICSINQ 
001700 0000-MAIN.                                                       CICSINQ 
001800     IF EIBCALEN = 0                                              CICSINQ 
001900         EXEC CICS SEND MAP('INQMAP') MAPSET('INQSET')            CICSINQ 
002000                   ERASE                                          CICSINQ 
002100         END-EXEC                                                 CICSINQ 
002200     ELSE                                                         CICSINQ 
002300         EXEC CICS RECEIVE MAP('INQMAP') MAPSET('INQSET')         CICSINQ 
002400                   INTO(WS-MAP-AREA)                              CICSINQ 
002500                   RESP(WS-RESP)                                  CICSINQ 
002600         END-EXEC                                                 CICSINQ 
002700         PERFORM 1000-READ-CUSTOMER                               CICSINQ 
002800     END-IF                                                       CICSINQ 
002900     EXEC CICS RETURN TRANSID('INQ1')                             CICSINQ 
003000               COMMAREA(DFHCOMMAREA)                              CICSINQ 
003100               LENGTH(9)                                          CICSINQ 
003200     END-EXEC.                                                    CICSINQ 
003300 1000-READ-CUSTOMER.                                              CICSINQ 
003400     MOVE CA-CUST-ID TO WS-CUST-ID                                CICSINQ 
003500     EXEC CICS READ DATASET('CUSTFILE')                           CICSINQ 
003600               INTO(WS-CUST-REC)                                  CICSINQ 
003700               RIDFLD(WS-CUST-ID)                                 CICSINQ 
003800               RESP(WS-RESP)                                      CICSINQ 
003900     END-EXEC                                                     CICSINQ 
004000     IF WS-RESP NOT = DFHRESP(NORMAL)                             CICSINQ 
004100         MOVE SPACES TO WS-CUST-NAME                              CICSINQ 
004200     END-IF.                                                      CICSINQ 
