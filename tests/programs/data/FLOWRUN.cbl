       IDENTIFICATION DIVISION.
       PROGRAM-ID. FLOWRUN.
      * The main line before the first paragraph, a STOP RUN in an arm,
      * a PERFORM of a paragraph that does not exist and called programs
      * whose names hold characters that chart labels must escape.
       DATA DIVISION.
       WORKING-STORAGE SECTION.
       01  WS-X                PIC 9.
       PROCEDURE DIVISION.
           PERFORM INIT-P
           IF NOT WS-X = 1
               PERFORM WORK-P
               STOP RUN
           END-IF
           CALL 'SUB"1'
           CALL "S|B<x>"
           PERFORM GHOST-P
           STOP RUN.
       INIT-P.
           MOVE 0 TO WS-X.
       WORK-P.
           DISPLAY 'W'.
       UNUSED-P.
           DISPLAY 'U'.
