000100 IDENTIFICATION DIVISION.                                         ORDERS  
000200 PROGRAM-ID. ORDERS.                                              ORDERS  
000300*    Order pricing unit: a main program, a nested pricing program ORDERS  
000400*    and a secondary entry point into the main program.           ORDERS  
000500 DATA DIVISION.                                                   ORDERS  
000600 WORKING-STORAGE SECTION.                                         ORDERS  
000700 01  WS-ORDER.                                                    ORDERS  
000800     05  WS-QTY              PIC 9(4) VALUE 3.                    ORDERS  
000900     05  WS-PRICE            PIC 9(5)V99 VALUE 19.95.             ORDERS  
001000 01  WS-TOTAL                PIC 9(7)V99.                         ORDERS  
001100 01  WS-RATE                 PIC V999 VALUE .075.                 ORDERS  
001200 01  WS-ROUTINE              PIC X(8).                            ORDERS  
001300 LINKAGE SECTION.                                                 ORDERS  
001400 01  LK-REQUEST              PIC X(20).                           ORDERS  
001500 01  LK-REPLY                PIC X(20).                           ORDERS  
001600 01  LK-SPARE                PIC X(10).                           ORDERS  
001700 PROCEDURE DIVISION USING LK-REQUEST LK-REPLY.                    ORDERS  
001800 0000-MAIN.                                                       ORDERS  
001900     CALL 'PRICER' USING WS-ORDER WS-TOTAL                        ORDERS  
002000     CALL 'PRICER' USING WS-ORDER                                 ORDERS  
002100     CALL 'TAXRATE' USING BY REFERENCE WS-TOTAL                   ORDERS  
002200                          BY VALUE LK-REPLY                       ORDERS  
002300     MOVE 'AUDITLOG' TO WS-ROUTINE                                ORDERS  
002400     CALL WS-ROUTINE USING WS-TOTAL                               ORDERS  
002500     GOBACK.                                                      ORDERS  
002600 1000-TAX-ENTRY.                                                  ORDERS  
002700     ENTRY 'TAXRATE' USING LK-REQUEST LK-REPLY.                   ORDERS  
002800     GOBACK.                                                      ORDERS  
002900 IDENTIFICATION DIVISION.                                         ORDERS  
003000 PROGRAM-ID. PRICER.                                              ORDERS  
003100 DATA DIVISION.                                                   ORDERS  
003200 LINKAGE SECTION.                                                 ORDERS  
003300 01  LK-ORDER.                                                    ORDERS  
003400     05  LK-QTY              PIC 9(4).                            ORDERS  
003500     05  LK-PRICE            PIC 9(5)V99.                         ORDERS  
003600 01  LK-AMOUNT               PIC 9(7)V99.                         ORDERS  
003700 PROCEDURE DIVISION USING LK-ORDER LK-AMOUNT.                     ORDERS  
003800 0000-PRICE.                                                      ORDERS  
003900     COMPUTE LK-AMOUNT = LK-QTY * LK-PRICE                        ORDERS  
004000     GOBACK.                                                      ORDERS  
004100 END PROGRAM PRICER.                                              ORDERS  
004200 END PROGRAM ORDERS.                                              ORDERS  
