000100 IDENTIFICATION DIVISION.                                         NESTED  
000200 PROGRAM-ID. OUTERPGM.                                            NESTED  
000300 DATA DIVISION.                                                   NESTED  
000400 WORKING-STORAGE SECTION.                                         NESTED  
000500 01  WS-TOTAL                PIC S9(7) COMP-3 VALUE ZERO.         NESTED  
000600 01  WS-AMOUNT               PIC S9(7) COMP-3 VALUE 125.          NESTED  
000700 PROCEDURE DIVISION.                                              NESTED  
000800 MAIN-PARA.                                                       NESTED  
000900     CALL 'ADDER' USING BY REFERENCE WS-TOTAL                     NESTED  
001000                        BY CONTENT WS-AMOUNT                      NESTED  
001100     CALL 'PRINTER' USING WS-TOTAL                                NESTED  
001200     STOP RUN.                                                    NESTED  
001300 IDENTIFICATION DIVISION.                                         NESTED  
001400 PROGRAM-ID. ADDER IS COMMON.                                     NESTED  
001500 DATA DIVISION.                                                   NESTED  
001600 LINKAGE SECTION.                                                 NESTED  
001700 01  LK-TOTAL                PIC S9(7) COMP-3.                    NESTED  
001800 01  LK-AMOUNT               PIC S9(7) COMP-3.                    NESTED  
001900 PROCEDURE DIVISION USING LK-TOTAL LK-AMOUNT.                     NESTED  
002000 ADD-PARA.                                                        NESTED  
002100     ADD LK-AMOUNT TO LK-TOTAL                                    NESTED  
002200     GOBACK.                                                      NESTED  
002300 END PROGRAM ADDER.                                               NESTED  
002400 IDENTIFICATION DIVISION.                                         NESTED  
002500 PROGRAM-ID. PRINTER.                                             NESTED  
002600 DATA DIVISION.                                                   NESTED  
002700 WORKING-STORAGE SECTION.                                         NESTED  
002800 01  WS-EDITED               PIC -Z(6)9.                          NESTED  
002900 LINKAGE SECTION.                                                 NESTED  
003000 01  LK-VALUE                PIC S9(7) COMP-3.                    NESTED  
003100 PROCEDURE DIVISION USING LK-VALUE.                               NESTED  
003200 PRINT-PARA.                                                      NESTED  
003300     MOVE LK-VALUE TO WS-EDITED                                   NESTED  
003400     DISPLAY 'TOTAL ' WS-EDITED                                   NESTED  
003500     GOBACK.                                                      NESTED  
003600 END PROGRAM PRINTER.                                             NESTED  
003700 END PROGRAM OUTERPGM.                                            NESTED  
003800 IDENTIFICATION DIVISION.                                         NESTED  
003900 PROGRAM-ID. SIBLING.                                             NESTED  
004000 PROCEDURE DIVISION.                                              NESTED  
004100 MAIN-PARA.                                                       NESTED  
004200     DISPLAY 'SIBLING'                                            NESTED  
004300     GOBACK.                                                      NESTED  
004400 END PROGRAM SIBLING.                                             NESTED  
