! Writes the golden tables for the record layout tests. gfortran implements
! the same edit descriptors as zv's record layouts, so the tables it writes
! are an independent reference for zv's own conversions. Run it through
! tools/make_golden_layouts.sh; the tables are committed, the tests never
! need gfortran.
!
!   record_layout_output.txt  one value through one edit descriptor:
!       <desc> R <hex bits> [<field>]
!       <desc> I <integer> [<field>]
!       <desc> T <length> [<text>] [<field>]
!       <desc> L <T|F> [<field>]
!   record_layout_input.txt   one field read through one edit descriptor:
!       <desc> R [<field>] <hex bits>
!       <desc> I [<field>] <integer>
!       <desc> T<length> [<field>] [<text>]
!       <desc> L [<field>] <T|F>
!   record_layout_walks.txt   whole statements:
!       case <layout>
!       value I <integer> | value R <hex bits> | value T <length> [<text>] | value L <T|F>
!       line [<line written>]            (one per line of the statement)
!       end
program golden_layouts
    use, intrinsic :: iso_fortran_env, only: int64, real64
    use, intrinsic :: ieee_arithmetic, only: ieee_value, ieee_quiet_nan, ieee_positive_inf, &
        ieee_negative_inf
    implicit none

    integer, parameter :: dp = real64
    character(len=512) :: dir
    integer :: uo, ui, uw

    call get_command_argument(1, dir)
    if (len_trim(dir) == 0) dir = '.'
    open(newunit=uo, file=trim(dir)//'/record_layout_output.txt', status='replace', &
         action='write')
    open(newunit=ui, file=trim(dir)//'/record_layout_input.txt', status='replace', &
         action='write')
    open(newunit=uw, file=trim(dir)//'/record_layout_walks.txt', status='replace', &
         action='write')
    call output_table(uo)
    call input_table(ui)
    call walk_table(uw)
    close(uo)
    close(ui)
    close(uw)

contains

    ! ------------------------------------------------------------------ output

    subroutine output_table(u)
        integer, intent(in) :: u
        character(len=6), parameter :: real_descs(25) = [character(len=6) :: &
            'F8.0', 'F8.2', 'F8.3', 'F8.4', 'F6.2', 'F7.2', 'F9.2', 'F9.3', 'F10.0', &
            'F10.2', 'F10.3', 'F10.4', 'F12.4', 'F0.1', 'F0.2', 'F0.3', 'F0.4', &
            'F4.3', 'F5.3', 'F2.0', 'E9.2', 'E13.6', 'E15.8', 'E8.2', 'G8.3']
        character(len=4), parameter :: int_descs(9) = [character(len=4) :: &
            'I2', 'I3', 'I4', 'I7', 'I8', 'I9', 'I10', 'I0', 'I1']
        character(len=4), parameter :: text_descs(10) = [character(len=4) :: &
            'A3', 'A7', 'A8', 'A9', 'A19', 'A38', 'A43', 'A72', 'A', 'A1']
        integer, parameter :: ints(18) = [0, 1, -1, 7, -12, 9, 10, 99, -99, 100, 999, -999, &
            1234, -1234, 9999999, 12345678, 2147483647, -2147483647 - 1]
        real(real64), allocatable :: xs(:)
        character(len=:), allocatable :: t
        integer :: i, j

        xs = real_values()
        do i = 1, size(real_descs)
            do j = 1, size(xs)
                call put_real(u, trim(real_descs(i)), xs(j))
            end do
        end do
        do i = 1, size(int_descs)
            do j = 1, size(ints)
                call put_int(u, trim(int_descs(i)), ints(j))
            end do
        end do
        do i = 1, size(text_descs)
            do j = 1, 6
                select case (j)
                case (1)
                    t = 'ab'
                case (2)
                    t = 'Temp'//char(248)//'C'
                case (3)
                    t = '  lead and trail  '
                case (4)
                    t = 'A name of forty-three characters, exactly.'
                case (5)
                    t = 'a/b/c/file_name_of_some_length.npt'
                case (6)
                    t = 'x'
                end select
                call put_text(u, trim(text_descs(i)), t)
            end do
        end do
        call put_logical(u, 'L2', .true.)
        call put_logical(u, 'L2', .false.)
        call put_logical(u, 'L1', .true.)
        call put_logical(u, 'L5', .false.)
    end subroutine output_table

    function real_values() result(xs)
        real(real64), allocatable :: xs(:)
        real(real64) :: zero, r
        integer(int64) :: s
        integer :: k
        zero = 0
        xs = [real(dp) :: &
            0, -zero, 1, -1, 0.5_dp, -0.5_dp, 0.125_dp, 0.375_dp, -0.125_dp, 0.25_dp, &
            0.35_dp, 0.05_dp, 0.95_dp, 1.5_dp, 2.5_dp, 3.5_dp, -2.5_dp, 0.4_dp, -0.4_dp, &
            0.04_dp, -0.04_dp, 0.0005_dp, -0.0005_dp, 0.00005_dp, 0.001_dp, -0.001_dp, &
            1 / 3.0_dp, -2 / 3.0_dp, 2.675_dp, 1.005_dp, 9.9995_dp, 99999.995_dp, &
            9999.99995_dp, 12.3_dp, -12.3_dp, 42, 123.456_dp, 1234.5678_dp, -1234.5678_dp, &
            12345.678_dp, 99999.4_dp, 99999.5_dp, 1.0e5_dp, 12345678.9_dp, 1.0e7_dp, &
            -1.0e7_dp, 1.0e10_dp, -1.0e10_dp, 0.0999_dp, 0.09996_dp, 0.1_dp, 0.9995_dp, &
            0.99949_dp, 999.4_dp, 999.6_dp, 999.5_dp, 1000, -999.6_dp, -0.0999_dp, 99.95_dp, &
            9.995_dp, 1.0e-300_dp, 1.0e300_dp, 1.0e100_dp, -1.0e100_dp, 1.0e-100_dp, &
            1.0e-99_dp, 9.99e99_dp, 1.0e99_dp, 5.0e-324_dp, 2.2250738585072014e-308_dp, &
            huge(1.0_dp), -huge(1.0_dp), epsilon(1.0_dp), 0.1_dp + 0.2_dp]
        xs = [xs, ieee_value(zero, ieee_quiet_nan), ieee_value(zero, ieee_positive_inf), &
              ieee_value(zero, ieee_negative_inf)]
        ! Pseudo-random values over many magnitudes (a fixed 31-bit generator).
        s = 20240601_int64
        do k = 1, 60
            s = mod(s * 48271_int64, 2147483647_int64)
            r = real(s, real64) / 2147483647.0_real64
            r = r * 10.0_real64 ** (mod(k, 16) - 6)
            if (mod(k, 3) == 0) r = -r
            xs = [xs, r]
        end do
    end function real_values

    subroutine put_real(u, desc, x)
        integer, intent(in) :: u
        character(len=*), intent(in) :: desc
        real(real64), intent(in) :: x
        write(u, '(A,Z16.16,A)', advance='no') desc//' R ', transfer(x, 0_int64), ' '
        write(u, '("[",'//desc//',"]")') x
    end subroutine put_real

    subroutine put_int(u, desc, i)
        integer, intent(in) :: u
        character(len=*), intent(in) :: desc
        integer, intent(in) :: i
        write(u, '(A,I0,A)', advance='no') desc//' I ', i, ' '
        write(u, '("[",'//desc//',"]")') i
    end subroutine put_int

    subroutine put_text(u, desc, t)
        integer, intent(in) :: u
        character(len=*), intent(in) :: desc, t
        write(u, '(A,I0,A)', advance='no') desc//' T ', len(t), ' ['//t//'] '
        write(u, '("[",'//desc//',"]")') t
    end subroutine put_text

    subroutine put_logical(u, desc, l)
        integer, intent(in) :: u
        character(len=*), intent(in) :: desc
        logical, intent(in) :: l
        write(u, '(A,L1,A)', advance='no') desc//' L ', l, ' '
        write(u, '("[",'//desc//',"]")') l
    end subroutine put_logical

    ! ------------------------------------------------------------------- input

    subroutine input_table(u)
        integer, intent(in) :: u
        call get_real(u, 'F8.3', '    1234')
        call get_real(u, 'F8.3', '   1.234')
        call get_real(u, 'F8.3', '1234    ')
        call get_real(u, 'F8.3', ' 1 2 3 4')
        call get_real(u, 'F8.3', '  -12345')
        call get_real(u, 'F8.3', '   15E2 ')
        call get_real(u, 'F8.3', '     -15')
        call get_real(u, 'F8.3', '       5')
        call get_real(u, 'F8.2', '    1234')
        call get_real(u, 'F8.0', '    1234')
        call get_real(u, 'F8.0', '     1.5')
        call get_real(u, 'F8.0', '   1.5E2')
        call get_real(u, 'F8.0', '   1.5+2')
        call get_real(u, 'F8.0', '   1.5D2')
        call get_real(u, 'F8.0', '  1.5d-2')
        call get_real(u, 'F8.0', '  1.5e+2')
        call get_real(u, 'F8.0', '  -1.5-2')
        call get_real(u, 'F8.0', '1.5 E 2 ')
        call get_real(u, 'F8.0', '        ')
        call get_real(u, 'F8.0', '  -0    ')
        call get_real(u, 'F8.0', '  +.5   ')
        call get_real(u, 'F8.0', '   -.5e1')
        call get_real(u, 'F8.0', '      5.')
        call get_real(u, 'F8.0', '     0.1')
        call get_real(u, 'F8.4', '  +.5   ')
        call get_real(u, 'F8.4', '      12')
        call get_real(u, 'F8.2', '   12E-1')
        call get_real(u, 'F10.4', ' 123456789')
        call get_real(u, 'F10.2', '    -98765')
        call get_real(u, 'F10.0', '1.23456789')
        call get_real(u, 'F12.4', '  -0.0001234')
        call get_real(u, 'F24.0', '     0.30000000000000004')
        call get_real(u, 'F24.0', ' 2.2250738585072011e-308')
        call get_real(u, 'F24.0', '                  5e-324')
        call get_real(u, 'F24.0', '  1.7976931348623157E308')
        call get_real(u, 'F20.19', '1234567890123456789')
        call get_real(u, 'F20.5', '   9007199254740993')
        call get_real(u, 'E13.6', ' 0.123456E+02')
        call get_real(u, 'E13.6', '      1234567')
        call get_real(u, 'G8.3', '    1234')
        call get_int(u, 'I8', '      12')
        call get_int(u, 'I8', '  12    ')
        call get_int(u, 'I8', '  -1 2  ')
        call get_int(u, 'I8', '+7      ')
        call get_int(u, 'I8', '        ')
        call get_int(u, 'I8', '-0      ')
        call get_int(u, 'I3', '123')
        call get_int(u, 'I2', '-5')
        call get_int(u, 'I10', '2147483647')
        call get_int(u, 'I11', '-2147483648')
        call get_text(u, 'A8', 8, '  ab cd ')
        call get_text(u, 'A3', 8, 'xyz')
        call get_text(u, 'A10', 8, '0123456789')
        call get_text(u, 'A', 8, 'ABCDEFGH')
        call get_text(u, 'A72', 8, 'first part'//repeat('.', 54)//'last one')
        call get_text(u, 'A8', 3, 'abcdefgh')
        call get_text(u, 'A2', 3, 'pq')
        call get_logical(u, 'L2', ' T')
        call get_logical(u, 'L2', ' f')
        call get_logical(u, 'L5', '.TRUE')
        call get_logical(u, 'L7', ' .false')
        call get_logical(u, 'L4', 'Fals')
    end subroutine input_table

    subroutine get_real(u, desc, field)
        integer, intent(in) :: u
        character(len=*), intent(in) :: desc, field
        real(real64) :: x
        read(field, '('//desc//')') x
        write(u, '(A,Z16.16)') desc//' R ['//field//'] ', transfer(x, 0_int64)
    end subroutine get_real

    subroutine get_int(u, desc, field)
        integer, intent(in) :: u
        character(len=*), intent(in) :: desc, field
        integer :: i
        read(field, '('//desc//')') i
        write(u, '(A,I0)') desc//' I ['//field//'] ', i
    end subroutine get_int

    subroutine get_text(u, desc, n, field)
        integer, intent(in) :: u, n
        character(len=*), intent(in) :: desc, field
        character(len=n) :: t
        t = '?'
        read(field, '('//desc//')') t
        write(u, '(A,I0,A)') desc//' T', n, ' ['//field//'] ['//t//']'
    end subroutine get_text

    subroutine get_logical(u, desc, field)
        integer, intent(in) :: u
        character(len=*), intent(in) :: desc, field
        logical :: l
        read(field, '('//desc//')') l
        write(u, '(A,L1)') desc//' L ['//field//'] ', l
    end subroutine get_logical

    ! ------------------------------------------------------------------- walks

    subroutine walk_table(u)
        integer, intent(in) :: u
        character(len=*), parameter :: inflow = "(:5X,'Inflow      [QTR] =',11F8.2:/(T25,11F8.1))"
        real(real64) :: x(25)
        integer :: i, s, k(9)
        character(len=10) :: names(3)

        do i = 1, 25
            x(i) = i * 1.25_real64 - 3.1_real64
        end do
        k = [(i * 111 - 400, i = 1, 9)]
        names = [character(len=10) :: 'first', 'second', 'third']

        call reals(u, inflow, x(1:0))
        call reals(u, inflow, x(1:11))
        call reals(u, inflow, x(1:12))
        call reals(u, inflow, x(1:25))
        call reals(u, '(10F8.0:/(8X,9F8.0))', x(1:20) * 100)
        call reals(u, '(10F8.0:/(8X,9F8.0))', x(1:10) * 100)
        call reals(u, '(9(E13.6,2X))', x(1:11) * 1.0e5_real64)
        call reals(u, '(F8.3,F8.2)', x(1:5))
        call ints(u, '(I2,2(I3,I4))', k)
        call ints(u, '(I2,(I3),I4)', k(1:6))
        call ints(u, '(20I4)', k)
        call ints(u, '(3X,2000I10)', k(1:4))
        call ints(u, '(I0)', k(1:3))
        call ints(u, '(/)', k(1:0))
        call ints(u, '(//)', k(1:0))
        call ints(u, '(A8,(:9A8))', k(1:0))
        call ints(u, "(5X,'Jday',2X,'Seg',4X,'Temp')", k(1:0))
        call ints(u, "('it''s ',I3,' o''clock')", k(1:1))
        call ints(u, "(I3,' and then',I3)", k(1:1))
        call ints(u, '(1X,I4,5X)', k(1:2))

        call begin_case(u, '(A,I0,A,F0.3)')
        call value_t(u, 'Count ')
        call value_i(u, 7)
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(A,I0,A,F0.3)') 'Count ', 7
        call copy_lines(u, s)

        call begin_case(u, '(A,I0,A,F0.3)')
        call value_t(u, 'Count ')
        call value_i(u, -7)
        call value_t(u, ' at ')
        call value_r(u, 0.5_real64)
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(A,I0,A,F0.3)') 'Count ', -7, ' at ', 0.5_real64
        call copy_lines(u, s)

        call begin_case(u, '(A,F0.3,3(:/A,E15.8,A))')
        call value_t(u, 'Day')
        call value_r(u, 12.5_real64)
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(A,F0.3,3(:/A,E15.8,A))') 'Day', 12.5_real64
        call copy_lines(u, s)

        call begin_case(u, '(A,F9.3,A,I0,T30,A,I0,T46,A,I0,T60,A,I0)')
        call value_t(u, 'JDAY')
        call value_r(u, 123.4567_real64)
        call value_t(u, ' a=')
        call value_i(u, 1)
        call value_t(u, 'b=')
        call value_i(u, 22)
        call value_t(u, 'c=')
        call value_i(u, 333)
        call value_t(u, 'd=')
        call value_i(u, 4444)
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(A,F9.3,A,I0,T30,A,I0,T46,A,I0,T60,A,I0)') &
            'JDAY', 123.4567_real64, ' a=', 1, 'b=', 22, 'c=', 333, 'd=', 4444
        call copy_lines(u, s)

        call begin_case(u, '(A,F0.3,3(:/A,E15.8,A))')
        call value_t(u, 'Day')
        call value_r(u, 12.5_dp)
        call value_t(u, ' a=')
        call value_r(u, 1.0e-5_dp)
        call value_t(u, ' x')
        call value_t(u, ' b=')
        call value_r(u, -2.5e7_dp)
        call value_t(u, ' y')
        call value_t(u, ' c=')
        call value_r(u, 0.0_dp)
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(A,F0.3,3(:/A,E15.8,A))') 'Day', 12.5_dp, ' a=', 1.0e-5_dp, ' x', ' b=', &
            -2.5e7_dp, ' y', ' c=', 0.0_dp
        call copy_lines(u, s)

        call begin_case(u, '(/A//2X,1000I10)')
        call value_t(u, 'Segments')
        do i = 1, 9
            call value_i(u, k(i))
        end do
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(/A//2X,1000I10)') 'Segments', k
        call copy_lines(u, s)

        call begin_case(u, '(A,T3,A,T12,A)')
        call value_t(u, 'abcdef')
        call value_t(u, 'XY')
        call value_t(u, 'z')
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(A,T3,A,T12,A)') 'abcdef', 'XY', 'z'
        call copy_lines(u, s)

        call begin_case(u, '(8I8,L2)')
        do i = 1, 8
            call value_i(u, k(i))
        end do
        call value_l(u, .true.)
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(8I8,L2)') k(1:8), .true.
        call copy_lines(u, s)

        call begin_case(u, '(/1X,3(A,1X,I0),A,F0.2,A/)')
        call value_t(u, 'a')
        call value_i(u, 1)
        call value_t(u, 'b')
        call value_i(u, 2)
        call value_t(u, 'c')
        call value_i(u, 3)
        call value_t(u, ' at ')
        call value_r(u, 12.345_real64)
        call value_t(u, ' end')
        open(newunit=s, status='scratch', action='readwrite')
        write(s, '(/1X,3(A,1X,I0),A,F0.2,A/)') 'a', 1, 'b', 2, 'c', 3, ' at ', &
            12.345_real64, ' end'
        call copy_lines(u, s)

        call texts(u, "('1',11(A/1X))", names(1:2))
        call texts(u, '(2X,1000A10/)', names)
        call texts(u, '(1000(2X,A))', names)
        call texts(u, '(20(1X,A))', names(1:1))
        call texts(u, '(2A)', names)
        call texts(u, '(A8,(:9A8))', names)
    end subroutine walk_table

    ! Each statement goes to a scratch file and is copied line by line.
    subroutine copy_lines(u, s)
        integer, intent(in) :: u, s
        character(len=4096) :: buf
        integer :: ios, n
        rewind(s)
        do
            read(s, '(A)', advance='no', size=n, iostat=ios) buf
            if (is_iostat_end(ios)) exit
            write(u, '(A)') 'line ['//buf(1:n)//']'
        end do
        close(s)
        write(u, '(A)') 'end'
    end subroutine copy_lines

    subroutine reals(u, layout, x)
        integer, intent(in) :: u
        character(len=*), intent(in) :: layout
        real(real64), intent(in) :: x(:)
        integer :: s, i
        call begin_case(u, layout)
        do i = 1, size(x)
            call value_r(u, x(i))
        end do
        open(newunit=s, status='scratch', action='readwrite')
        write(s, layout) x
        call copy_lines(u, s)
    end subroutine reals

    subroutine ints(u, layout, k)
        integer, intent(in) :: u
        character(len=*), intent(in) :: layout
        integer, intent(in) :: k(:)
        integer :: s, i
        call begin_case(u, layout)
        do i = 1, size(k)
            call value_i(u, k(i))
        end do
        open(newunit=s, status='scratch', action='readwrite')
        write(s, layout) k
        call copy_lines(u, s)
    end subroutine ints

    subroutine texts(u, layout, t)
        integer, intent(in) :: u
        character(len=*), intent(in) :: layout
        character(len=*), intent(in) :: t(:)
        integer :: s, i
        call begin_case(u, layout)
        do i = 1, size(t)
            call value_t(u, t(i))
        end do
        open(newunit=s, status='scratch', action='readwrite')
        write(s, layout) t
        call copy_lines(u, s)
    end subroutine texts

    subroutine begin_case(u, layout)
        integer, intent(in) :: u
        character(len=*), intent(in) :: layout
        write(u, '(A)') 'case '//layout
    end subroutine begin_case

    subroutine value_i(u, i)
        integer, intent(in) :: u, i
        write(u, '(A,I0)') 'value I ', i
    end subroutine value_i

    subroutine value_r(u, x)
        integer, intent(in) :: u
        real(real64), intent(in) :: x
        write(u, '(A,Z16.16)') 'value R ', transfer(x, 0_int64)
    end subroutine value_r

    subroutine value_t(u, t)
        integer, intent(in) :: u
        character(len=*), intent(in) :: t
        write(u, '(A,I0,A)') 'value T ', len(t), ' ['//t//']'
    end subroutine value_t

    subroutine value_l(u, l)
        integer, intent(in) :: u
        logical, intent(in) :: l
        write(u, '(A,L1)') 'value L ', l
    end subroutine value_l

end program golden_layouts
