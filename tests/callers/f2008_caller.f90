! A Fortran 2008 caller through the module's explicit interfaces: the same
! points, overlay and own read as the Fortran 77 caller.
program f2008_caller
  use vorne, only: plotxy, overxy, pltend
  implicit none
  integer, parameter :: n = 64
  real :: x(n), y(n)
  integer :: i, status
  character(len=40) :: line

  write (*, '(a)') 'CALLER: BEFORE THE PLOT'
  x = [(real(i - 1) / 16.0, i = 1, n)]
  y = [(real(mod(7 * i, 17) - 8) / 4.0, i = 1, n)]
  call plotxy(x, y, n)
  call overxy(x, -y, n)
  call pltend()
  read (*, '(a)', iostat=status) line
  if (status == 0) then
    write (*, '(a, a)') 'CALLER READ: ', trim(line)
  else
    write (*, '(a)') 'CALLER READ NOTHING'
  end if
end program f2008_caller
