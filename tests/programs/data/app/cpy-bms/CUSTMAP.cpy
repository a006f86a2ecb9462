      * Symbolic map of mapset CUSTSET, map CUSTMAP (BMS generated layout)
       01  CUSTMAPI.
           02  FILLER PIC X(12).
           02  CUSTNOL    COMP  PIC  S9(4).
           02  CUSTNOF    PICTURE X.
           02  FILLER REDEFINES CUSTNOF.
             03 CUSTNOA    PICTURE X.
           02  CUSTNOI  PIC X(6).
           02  CNAMEL    COMP  PIC  S9(4).
           02  CNAMEF    PICTURE X.
           02  FILLER REDEFINES CNAMEF.
             03 CNAMEA    PICTURE X.
           02  CNAMEI  PIC X(30).
           02  MSGL    COMP  PIC  S9(4).
           02  MSGF    PICTURE X.
           02  FILLER REDEFINES MSGF.
             03 MSGA    PICTURE X.
           02  MSGI  PIC X(79).
       01  CUSTMAPO REDEFINES CUSTMAPI.
           02  FILLER PIC X(12).
           02  FILLER PICTURE X(3).
           02  CUSTNOO  PIC X(6).
           02  FILLER PICTURE X(3).
           02  CNAMEO  PIC X(30).
           02  FILLER PICTURE X(3).
           02  MSGO  PIC X(79).
