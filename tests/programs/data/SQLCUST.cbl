000100 IDENTIFICATION DIVISION.                                         SQLCUST 
000200 PROGRAM-ID. SQLCUST.                                             SQLCUST 
000300*    Lists the customers of one region from DB2 and raises their  SQLCUST 
000400*    credit limit.                                                SQLCUST 
000500 DATA DIVISION.                                                   SQLCUST 
000600 WORKING-STORAGE SECTION.                                         SQLCUST 
000700     EXEC SQL INCLUDE SQLCA END-EXEC.                             SQLCUST 
000800*    DCLGEN TABLE(PROD.CUSTOMER) LIBRARY(PROD.DCLGEN(CUSTOMER))   SQLCUST 
000900     EXEC SQL DECLARE PROD.CUSTOMER TABLE                         SQLCUST 
001000     ( CUST_ID                        CHAR(8) NOT NULL,           SQLCUST 
001100       CUST_NAME                      VARCHAR(40) NOT NULL,       SQLCUST 
001200       REGION                         CHAR(2) NOT NULL,           SQLCUST 
001300       CREDIT_LIMIT                   DECIMAL(11, 2),             SQLCUST 
001400       LAST_ORDER                     DATE                        SQLCUST 
001500     ) END-EXEC.                                                  SQLCUST 
001600 01  DCLCUSTOMER.                                                 SQLCUST 
001700     10 CUST-ID              PIC X(8).                            SQLCUST 
001800     10 CUST-NAME.                                                SQLCUST 
001900        49 CUST-NAME-LEN     PIC S9(4) USAGE COMP.                SQLCUST 
002000        49 CUST-NAME-TEXT    PIC X(40).                           SQLCUST 
002100     10 REGION               PIC X(2).                            SQLCUST 
002200     10 CREDIT-LIMIT         PIC S9(9)V9(2) USAGE COMP-3.         SQLCUST 
002300     10 LAST-ORDER           PIC X(10).                           SQLCUST 
002400 01  IND-CREDIT-LIMIT        PIC S9(4) COMP VALUE +0.             SQLCUST 
002500     EXEC SQL DECLARE CUST-CUR CURSOR FOR                         SQLCUST 
002600         SELECT CUST_ID, CUST_NAME, CREDIT_LIMIT                  SQLCUST 
002700           FROM PROD.CUSTOMER                                     SQLCUST 
002800          WHERE REGION = :REGION                                  SQLCUST 
002900          ORDER BY CUST_ID                                        SQLCUST 
003000     END-EXEC.                                                    SQLCUST 
003100 01  WS-RAISE                PIC S9(3)V99 COMP-3 VALUE 1.05.      SQLCUST 
003200 01  WS-SQLCODE              PIC -9(9).                           SQLCUST 
003300 PROCEDURE DIVISION.                                              SQLCUST 
003400 MAIN-PARA.                                                       SQLCUST 
003500     MOVE 'NE' TO REGION                                          SQLCUST 
003600     EXEC SQL OPEN CUST-CUR END-EXEC                              SQLCUST 
003700     PERFORM FETCH-PARA UNTIL SQLCODE NOT = 0                     SQLCUST 
003800     EXEC SQL CLOSE CUST-CUR END-EXEC                             SQLCUST 
003900     EXEC SQL COMMIT END-EXEC                                     SQLCUST 
004000     GOBACK.                                                      SQLCUST 
004100 FETCH-PARA.                                                      SQLCUST 
004200     EXEC SQL                                                     SQLCUST 
004300         FETCH CUST-CUR                                           SQLCUST 
004400          INTO :CUST-ID, :CUST-NAME,                              SQLCUST 
004500               :CREDIT-LIMIT :IND-CREDIT-LIMIT                    SQLCUST 
004600     END-EXEC                                                     SQLCUST 
004700     IF SQLCODE = 0                                               SQLCUST 
004800         EXEC SQL                                                 SQLCUST 
004900             UPDATE PROD.CUSTOMER                                 SQLCUST 
005000                SET CREDIT_LIMIT = CREDIT_LIMIT * :WS-RAISE       SQLCUST 
005100              WHERE CUST_ID = :CUST-ID                            SQLCUST 
005200         END-EXEC                                                 SQLCUST 
005300     ELSE                                                         SQLCUST 
005400         MOVE SQLCODE TO WS-SQLCODE                               SQLCUST 
005500         DISPLAY 'SQLCUST: SQLCODE ' WS-SQLCODE                   SQLCUST 
005600     END-IF.                                                      SQLCUST 
