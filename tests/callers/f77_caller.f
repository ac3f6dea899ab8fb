C     A Fortran 77 caller of the plot package: no interface block, the
C     entries linked by their plain names. It writes a line of its own
C     before the plot (no FLUSH), plots 64 points that are exact in single
C     precision, overlays their mirror image, ends the plot and reads the
C     next line of standard input itself.
      PROGRAM F77CAL
      REAL X(64), Y(64)
      INTEGER I, N, L
      CHARACTER*40 LINE
      N = 64
      WRITE (6, '(A)') 'CALLER: BEFORE THE PLOT'
      DO 10 I = 1, N
        X(I) = REAL(I - 1) / 16.0
        Y(I) = REAL(MOD(7 * I, 17) - 8) / 4.0
   10 CONTINUE
      CALL PLOTXY(X, Y, N)
      DO 20 I = 1, N
        Y(I) = -Y(I)
   20 CONTINUE
      CALL OVERXY(X, Y, N)
      CALL PLTEND
      READ (5, '(A)', END=90) LINE
      L = 40
   30 IF (L .GT. 1 .AND. LINE(L:L) .EQ. ' ') THEN
        L = L - 1
        GO TO 30
      END IF
      WRITE (6, '(A, A)') 'CALLER READ: ', LINE(1:L)
      STOP
   90 WRITE (6, '(A)') 'CALLER READ NOTHING'
      END
