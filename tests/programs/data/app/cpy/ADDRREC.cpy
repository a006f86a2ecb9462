      * Address layout; :PFX: is replaced by the including program
       01  :PFX:-ADDRESS.
           05  :PFX:-STREET            PIC X(30).
           05  :PFX:-CITY              PIC X(20).
           05  :PFX:-ZIP               PIC X(5).
