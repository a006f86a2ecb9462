000010* EMPREC: employee master record layout.                          EMPREC  
000020 01  EMPLOYEE-RECORD.                                             EMPREC  
000030     05  EMP-ID              PIC X(6).                            EMPREC  
000040     05  EMP-NAME.                                                EMPREC  
000050         10  EMP-LAST-NAME   PIC X(20).                           EMPREC  
000060         10  EMP-FIRST-NAME  PIC X(15).                           EMPREC  
000070     05  EMP-STATUS-CODE     PIC X.                               EMPREC  
000080         88  EMP-ACTIVE      VALUE 'A'.                           EMPREC  
000090         88  EMP-TERMINATED  VALUE 'T'.                           EMPREC  
000100     05  EMP-HOURS           PIC S9(3)V9 COMP-3.                  EMPREC  
000110     05  EMP-RATE            PIC S9(3)V99 COMP-3.                 EMPREC  
000120     05  FILLER              PIC X(20).                           EMPREC  
