000010*---------------------------------------------------------------- PAYROLL 
000020* PAYROLL: reads the employee master, computes gross and net pay  PAYROLL 
000030* and writes one pay record per active employee.                  PAYROLL 
000040*---------------------------------------------------------------- PAYROLL 
000050 IDENTIFICATION DIVISION.                                         PAYROLL 
000060 PROGRAM-ID. PAYROLL.                                             PAYROLL 
000070 AUTHOR. FERROWICK EXAMPLES.                                      PAYROLL 
000080 ENVIRONMENT DIVISION.                                            PAYROLL 
000090 CONFIGURATION SECTION.                                           PAYROLL 
000100 SOURCE-COMPUTER. IBM-370.                                        PAYROLL 
000110 OBJECT-COMPUTER. IBM-370.                                        PAYROLL 
000120 INPUT-OUTPUT SECTION.                                            PAYROLL 
000130 FILE-CONTROL.                                                    PAYROLL 
000140     SELECT EMPLOYEE-FILE ASSIGN TO EMPMAST                       PAYROLL 
000150         ORGANIZATION IS SEQUENTIAL                               PAYROLL 
000160         FILE STATUS IS WS-EMP-STATUS.                            PAYROLL 
000170     SELECT PAY-FILE ASSIGN TO PAYOUT                             PAYROLL 
000180         ORGANIZATION IS SEQUENTIAL                               PAYROLL 
000190         FILE STATUS IS WS-PAY-STATUS.                            PAYROLL 
000200 DATA DIVISION.                                                   PAYROLL 
000210 FILE SECTION.                                                    PAYROLL 
000220 FD  EMPLOYEE-FILE                                                PAYROLL 
000230     RECORDING MODE IS F                                          PAYROLL 
000240     BLOCK CONTAINS 0 RECORDS.                                    PAYROLL 
000250     COPY EMPREC.                                                 PAYROLL 
000260 FD  PAY-FILE                                                     PAYROLL 
000270     RECORDING MODE IS F.                                         PAYROLL 
000280 01  PAY-RECORD.                                                  PAYROLL 
000290     05  PAY-EMP-ID          PIC X(6).                            PAYROLL 
000300     05  PAY-GROSS           PIC S9(7)V99 COMP-3.                 PAYROLL 
000310     05  PAY-TAX             PIC S9(7)V99 COMP-3.                 PAYROLL 
000320     05  PAY-NET             PIC S9(7)V99 COMP-3.                 PAYROLL 
000330 WORKING-STORAGE SECTION.                                         PAYROLL 
000340 01  WS-EMP-STATUS           PIC XX VALUE SPACES.                 PAYROLL 
000350     88  EMP-OK              VALUE '00'.                          PAYROLL 
000360     88  EMP-EOF             VALUE '10'.                          PAYROLL 
000370 01  WS-PAY-STATUS           PIC XX VALUE SPACES.                 PAYROLL 
000380 01  WS-COUNTERS.                                                 PAYROLL 
000390     05  WS-READ-COUNT       PIC 9(7) COMP VALUE ZERO.            PAYROLL 
000400     05  WS-WRITE-COUNT      PIC 9(7) COMP VALUE ZERO.            PAYROLL 
000410 01  WS-TAX-RATE             PIC V999 VALUE .215.                 PAYROLL 
000420 01  WS-MESSAGE              PIC X(60).                           PAYROLL 
000430 PROCEDURE DIVISION.                                              PAYROLL 
000440 0000-MAIN.                                                       PAYROLL 
000450     PERFORM 1000-INITIALIZE                                      PAYROLL 
000460     PERFORM 2000-PROCESS UNTIL EMP-EOF                           PAYROLL 
000470     PERFORM 3000-TERMINATE                                       PAYROLL 
000480     GOBACK.                                                      PAYROLL 
000490 1000-INITIALIZE.                                                 PAYROLL 
000500     OPEN INPUT EMPLOYEE-FILE                                     PAYROLL 
000510          OUTPUT PAY-FILE                                         PAYROLL 
000520     IF NOT EMP-OK                                                PAYROLL 
000530         DISPLAY 'PAYROLL: CANNOT OPEN EMPLOYEE FILE, STATUS '    PAYROLL 
000540                 WS-EMP-STATUS                                    PAYROLL 
000550         MOVE 16 TO RETURN-CODE                                   PAYROLL 
000560         STOP RUN                                                 PAYROLL 
000570     END-IF                                                       PAYROLL 
000580     PERFORM 2100-READ-EMPLOYEE.                                  PAYROLL 
000590 2000-PROCESS.                                                    PAYROLL 
000600     IF EMP-ACTIVE                                                PAYROLL 
000610         PERFORM 2200-COMPUTE-PAY                                 PAYROLL 
000620         PERFORM 2300-WRITE-PAY                                   PAYROLL 
000630     END-IF                                                       PAYROLL 
000640     PERFORM 2100-READ-EMPLOYEE.                                  PAYROLL 
000650 2100-READ-EMPLOYEE.                                              PAYROLL 
000660     READ EMPLOYEE-FILE                                           PAYROLL 
000670         AT END SET EMP-EOF TO TRUE                               PAYROLL 
000680         NOT AT END ADD 1 TO WS-READ-COUNT                        PAYROLL 
000690     END-READ.                                                    PAYROLL 
000700 2200-COMPUTE-PAY.                                                PAYROLL 
000710     MOVE EMP-ID TO PAY-EMP-ID                                    PAYROLL 
000720     COMPUTE PAY-GROSS ROUNDED = EMP-HOURS * EMP-RATE             PAYROLL 
000730         ON SIZE ERROR MOVE ZERO TO PAY-GROSS                     PAYROLL 
000740     END-COMPUTE                                                  PAYROLL 
000750     MULTIPLY PAY-GROSS BY WS-TAX-RATE GIVING PAY-TAX ROUNDED     PAYROLL 
000760     SUBTRACT PAY-TAX FROM PAY-GROSS GIVING PAY-NET.              PAYROLL 
000770 2300-WRITE-PAY.                                                  PAYROLL 
000780     WRITE PAY-RECORD                                             PAYROLL 
000790     IF WS-PAY-STATUS NOT = '00'                                  PAYROLL 
000800         STRING 'PAYROLL: WRITE FAILED FOR ' DELIMITED BY SIZE    PAYROLL 
000810                EMP-ID DELIMITED BY SPACE                         PAYROLL 
000820                INTO WS-MESSAGE                                   PAYROLL 
000830         END-STRING                                               PAYROLL 
000840         DISPLAY WS-MESSAGE                                       PAYROLL 
000850     ELSE                                                         PAYROLL 
000860         ADD 1 TO WS-WRITE-COUNT                                  PAYROLL 
000870     END-IF.                                                      PAYROLL 
000880 3000-TERMINATE.                                                  PAYROLL 
000890     CLOSE EMPLOYEE-FILE PAY-FILE                                 PAYROLL 
000900     DISPLAY 'PAYROLL: RECORDS READ    ' WS-READ-COUNT            PAYROLL 
000910     DISPLAY 'PAYROLL: RECORDS WRITTEN ' WS-WRITE-COUNT.          PAYROLL 
