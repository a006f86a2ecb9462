000100 IDENTIFICATION DIVISION.                                         LOOPER  
000200 PROGRAM-ID. LOOPER.                                              LOOPER  
000300*    Control flow and code quality: a PERFORM cycle, a GO TO      LOOPER  
000400*    loop with a way out, a dead paragraph, two copies, a MOVE    LOOPER  
000500*    that does not fit and two CALLs of the program itself.       LOOPER  
000600 DATA DIVISION.                                                   LOOPER  
000700 WORKING-STORAGE SECTION.                                         LOOPER  
000800 01  WS-COUNT                PIC 9(3) VALUE 0.                    LOOPER  
000900 01  WS-NAME                 PIC X(10).                           LOOPER  
001000 01  WS-EDITED               PIC Z(4)9.                           LOOPER  
001100 01  WS-SELF                 PIC X(8) VALUE 'LOOPER'.             LOOPER  
001200 01  WS-SPARE                PIC X(4).                            LOOPER  
001300 PROCEDURE DIVISION.                                              LOOPER  
001400 0000-MAIN.                                                       LOOPER  
001500     PERFORM 1000-RETRY                                           LOOPER  
001600     PERFORM 2000-COPY-A                                          LOOPER  
001700     PERFORM 3000-COPY-B                                          LOOPER  
001800     PERFORM 4000-PING                                            LOOPER  
001900     CALL 'LOOPER'                                                LOOPER  
002000     CALL WS-SELF                                                 LOOPER  
002100     STOP RUN.                                                    LOOPER  
002200 1000-RETRY.                                                      LOOPER  
002300     ADD 1 TO WS-COUNT                                            LOOPER  
002400     IF WS-COUNT > 5                                              LOOPER  
002500         GOBACK                                                   LOOPER  
002600     END-IF                                                       LOOPER  
002700     GO TO 1000-RETRY.                                            LOOPER  
002800 1500-UNUSED.                                                     LOOPER  
002900     DISPLAY 'NEVER'.                                             LOOPER  
003000 2000-COPY-A.                                                     LOOPER  
003100     MOVE SPACES TO WS-NAME                                       LOOPER  
003200     MOVE 1 TO WS-COUNT                                           LOOPER  
003300     DISPLAY WS-NAME.                                             LOOPER  
003400 3000-COPY-B.                                                     LOOPER  
003500     MOVE SPACES TO WS-NAME                                       LOOPER  
003600     MOVE 1 TO WS-COUNT                                           LOOPER  
003700     DISPLAY WS-NAME.                                             LOOPER  
003800 4000-PING.                                                       LOOPER  
003900     MOVE WS-NAME TO WS-EDITED                                    LOOPER  
004000     PERFORM 5000-PONG.                                           LOOPER  
004100 5000-PONG.                                                       LOOPER  
004200     PERFORM 4000-PING                                            LOOPER  
004300     EXIT.                                                        LOOPER  
