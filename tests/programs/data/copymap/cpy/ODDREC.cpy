      * A record with an entry the front end warns about
       05 ODD-A PIC X.
       05 ODD-B PIC.
