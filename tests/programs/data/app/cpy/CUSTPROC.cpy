       LOOKUP-CUSTOMER.
           IF CUST-ID NOT = CUSTNOI
               MOVE ERR-NOT-FOUND TO ERR-CODE
               MOVE ERR-TEXT TO MSGO
           ELSE
               MOVE CUST-NAME TO CNAMEO
           END-IF.
