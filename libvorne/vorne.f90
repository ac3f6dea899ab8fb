! The vorne X-Y plotting package for Fortran 2003 and later: explicit
! interfaces to the library's C entries, so the compiler checks every call.
!
!   use vorne
!   call plotxy(x, y, n)   ! real x(n), y(n); integer n
!   call overxy(x, y, n)
!   call pltend()
!
! A Fortran 77 program needs no module: CALL PLOTXY(X, Y, N) links against
! the same library as it is. Compile this file once with the compiler of the
! program (gfortran -c vorne.f90) to get vorne.mod.
module vorne
  use, intrinsic :: iso_c_binding, only: c_float, c_int32_t
  implicit none
  private
  public :: plotxy, overxy, pltend, axscal

  interface
    subroutine plotxy(x, y, n) bind(c, name="vorne_plotxy")
      import :: c_float, c_int32_t
      real(c_float), intent(in) :: x(*), y(*)
      integer(c_int32_t), value, intent(in) :: n
    end subroutine plotxy

    subroutine overxy(x, y, n) bind(c, name="vorne_overxy")
      import :: c_float, c_int32_t
      real(c_float), intent(in) :: x(*), y(*)
      integer(c_int32_t), value, intent(in) :: n
    end subroutine overxy

    subroutine pltend() bind(c, name="vorne_pltend")
    end subroutine pltend

    subroutine axscal(amin, amax, tick, smin, smax) bind(c, name="vorne_axscal")
      import :: c_float
      real(c_float), intent(inout) :: amin, amax
      real(c_float), intent(out) :: tick, smin, smax
    end subroutine axscal
  end interface
end module vorne
