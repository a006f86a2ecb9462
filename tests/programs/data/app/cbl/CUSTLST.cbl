000100 IDENTIFICATION DIVISION.                                         CUSTLST
000200 PROGRAM-ID. CUSTLST.                                             CUSTLST
000300 ENVIRONMENT DIVISION.                                            CUSTLST
000400 INPUT-OUTPUT SECTION.                                            CUSTLST
000500 FILE-CONTROL.                                                    CUSTLST
000600     SELECT CUSTFILE ASSIGN TO CUSTMAST.                          CUSTLST
000700 DATA DIVISION.                                                   CUSTLST
000800 FILE SECTION.                                                    CUSTLST
000900 FD  CUSTFILE.                                                    CUSTLST
001000 01  CUST-IN.                                                     CUSTLST
001100     COPY CUSTREC.                                                CUSTLST
001200 WORKING-STORAGE SECTION.                                         CUSTLST
001300 01  WS-EOF                      PIC X VALUE 'N'.                 CUSTLST
001400     COPY ERRWS.                                                  CUSTLST
001500 PROCEDURE DIVISION.                                              CUSTLST
001600 MAIN-PARA.                                                       CUSTLST
001700     OPEN INPUT CUSTFILE.                                         CUSTLST
001800     PERFORM UNTIL WS-EOF = 'Y'                                   CUSTLST
001900         READ CUSTFILE                                            CUSTLST
002000             AT END MOVE 'Y' TO WS-EOF                            CUSTLST
002100             NOT AT END DISPLAY CUST-ID ' ' CUST-NAME             CUSTLST
002200         END-READ                                                 CUSTLST
002300     END-PERFORM.                                                 CUSTLST
002400     CLOSE CUSTFILE.                                              CUSTLST
002500     STOP RUN.                                                    CUSTLST
