000100 IDENTIFICATION DIVISION.                                         CUSTINQ
000200 PROGRAM-ID. CUSTINQ.                                             CUSTINQ
000300* Customer inquiry: reads the map, looks the customer up, answers CUSTINQ
000400 DATA DIVISION.                                                   CUSTINQ
000500 WORKING-STORAGE SECTION.                                         CUSTINQ
000600 01  CUSTOMER-RECORD.                                             CUSTINQ
000700     COPY CUSTREC.                                                CUSTINQ
000800     COPY CUSTMAP.                                                CUSTINQ
000900     COPY ADDRREC REPLACING ==:PFX:== BY ==WS==.                  CUSTINQ
001000     COPY ERRWS.                                                  CUSTINQ
001100     EXEC SQL INCLUDE SQLCA END-EXEC.                             CUSTINQ
001200 PROCEDURE DIVISION.                                              CUSTINQ
001300 MAIN-PARA.                                                       CUSTINQ
001400     EXEC CICS RECEIVE MAP('CUSTMAP') MAPSET('CUSTSET')           CUSTINQ
001500          INTO(CUSTMAPI) END-EXEC.                                CUSTINQ
001600     PERFORM LOOKUP-CUSTOMER.                                     CUSTINQ
001700     MOVE WS-CITY TO MSGO.                                        CUSTINQ
001800     EXEC CICS SEND MAP('CUSTMAP') MAPSET('CUSTSET')              CUSTINQ
001900          FROM(CUSTMAPO) END-EXEC.                                CUSTINQ
002000     EXEC CICS RETURN END-EXEC.                                   CUSTINQ
002100 COPY CUSTPROC.                                                   CUSTINQ
