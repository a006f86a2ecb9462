000100* Customer master record                                          CUSTREC
000200     05  CUST-ID                 PIC X(6).                        CUSTREC
000300     05  CUST-NAME               PIC X(30).                       CUSTREC
000400     05  CUST-BALANCE            PIC S9(7)V99 COMP-3.             CUSTREC
000500     05  CUST-STATUS             PIC X.                           CUSTREC
000600         88  CUST-ACTIVE         VALUE 'A'.                       CUSTREC
000700         88  CUST-CLOSED         VALUE 'C'.                       CUSTREC
