000100 CBL APOST,NOSEQ                                                  ERRHNDL 
000200 IDENTIFICATION DIVISION.                                         ERRHNDL 
000300 PROGRAM-ID. ERRHNDL.                                             ERRHNDL 
000400 ENVIRONMENT DIVISION.                                            ERRHNDL 
000500 INPUT-OUTPUT SECTION.                                            ERRHNDL 
000600 FILE-CONTROL.                                                    ERRHNDL 
000700     SELECT IN-FILE ASSIGN TO INFILE                              ERRHNDL 
000800         FILE STATUS IS WS-IN-STATUS.                             ERRHNDL 
000900 DATA DIVISION.                                                   ERRHNDL 
001000 FILE SECTION.                                                    ERRHNDL 
001100 FD  IN-FILE.                                                     ERRHNDL 
001200 01  IN-RECORD               PIC X(80).                           ERRHNDL 
001300 EJECT                                                            ERRHNDL 
001400 WORKING-STORAGE SECTION.                                         ERRHNDL 
001500 01  WS-IN-STATUS            PIC XX.                              ERRHNDL 
001600 01  WS-EOF                  PIC X VALUE 'N'.                     ERRHNDL 
001700     88  AT-EOF              VALUE 'Y'.                           ERRHNDL 
001800 SKIP2                                                            ERRHNDL 
001900 PROCEDURE DIVISION.                                              ERRHNDL 
002000 DECLARATIVES.                                                    ERRHNDL 
002100 IN-FILE-ERROR SECTION.                                           ERRHNDL 
002200     USE AFTER STANDARD ERROR PROCEDURE ON IN-FILE.               ERRHNDL 
002300 IN-FILE-ERROR-PARA.                                              ERRHNDL 
002400     DISPLAY 'ERRHNDL: I/O ERROR ON IN-FILE, STATUS ' WS-IN-STATUSERRHNDL 
002500     MOVE 'Y' TO WS-EOF.                                          ERRHNDL 
002600 END DECLARATIVES.                                                ERRHNDL 
002700 MAIN SECTION.                                                    ERRHNDL 
002800 MAIN-PARA.                                                       ERRHNDL 
002900     OPEN INPUT IN-FILE                                           ERRHNDL 
003000     PERFORM UNTIL AT-EOF                                         ERRHNDL 
003100         READ IN-FILE                                             ERRHNDL 
003200             AT END SET AT-EOF TO TRUE                            ERRHNDL 
003300         END-READ                                                 ERRHNDL 
003400     END-PERFORM                                                  ERRHNDL 
003500     CLOSE IN-FILE                                                ERRHNDL 
003600     STOP RUN.                                                    ERRHNDL 
