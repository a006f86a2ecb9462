000100 IDENTIFICATION DIVISION.                                         CICSLE  
000200 PROGRAM-ID. CICSLE.                                              CICSLE  
000300*    Online time stamp service: answers with the local date and   CICSLE  
000400*    time formatted by Language Environment callable services.    CICSLE  
000500 DATA DIVISION.                                                   CICSLE  
000600 WORKING-STORAGE SECTION.                                         CICSLE  
000700 01  WS-RESP                 PIC S9(8) COMP.                      CICSLE  
000800 01  WS-LILIAN               PIC S9(9) COMP.                      CICSLE  
000900 01  WS-SECONDS              COMP-2.                              CICSLE  
001000 01  WS-GREGORIAN            PIC X(17).                           CICSLE  
001100 01  WS-PICTURE              PIC X(20)                            CICSLE  
001200                             VALUE 'YYYY-MM-DD HH:MI:SS'.         CICSLE  
001300 01  WS-STAMP                PIC X(80).                           CICSLE  
001400 01  WS-FC                   PIC X(12).                           CICSLE  
001500 01  WS-TIME-SERVICE         PIC X(8) VALUE 'CEELOCT'.            CICSLE  
001600 01  WS-NAME                 PIC X(30).                           CICSLE  
001700 01  WS-NAME-LEN             PIC 9(4) COMP.                       CICSLE  
001800 01  WS-FUNCTIONS            PIC X(10).                           CICSLE  
001900 LINKAGE SECTION.                                                 CICSLE  
002000 01  DFHCOMMAREA.                                                 CICSLE  
002100     05  CA-NAME             PIC X(30).                           CICSLE  
002200     05  CA-STAMP            PIC X(80).                           CICSLE  
002300 PROCEDURE DIVISION USING DFHCOMMAREA.                            CICSLE  
002400 0000-MAIN.                                                       CICSLE  
002500     EXEC CICS HANDLE CONDITION ERROR(9000-ERROR) END-EXEC        CICSLE  
002600     MOVE FUNCTION UPPER-CASE(CA-NAME) TO WS-NAME                 CICSLE  
002700     COMPUTE WS-NAME-LEN = FUNCTION LENGTH(WS-NAME)               CICSLE  
002800     IF WS-FUNCTIONS = SPACES                                     CICSLE  
002900         MOVE 'CEEGMT' TO WS-TIME-SERVICE                         CICSLE  
003000     END-IF                                                       CICSLE  
003100     CALL WS-TIME-SERVICE USING WS-LILIAN WS-SECONDS WS-FC        CICSLE  
003200     CALL 'CEEDATM' USING WS-SECONDS WS-PICTURE WS-STAMP WS-FC    CICSLE  
003300     MOVE WS-STAMP TO CA-STAMP                                    CICSLE  
003400     EXEC CICS RETURN END-EXEC.                                   CICSLE  
003500 9000-ERROR.                                                      CICSLE  
003600     CALL 'CEE3ABD' USING WS-RESP WS-FC                           CICSLE  
003700     EXEC CICS RETURN END-EXEC.                                   CICSLE  
