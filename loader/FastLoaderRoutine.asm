; The fast loader's machine code: the loader routine unchanged (USR0 to USR2
; at B000h), then three more entries at B1C0h that send a block in base-85
; lines with CRCs. BASIC binds them as USR3, USR4 and USR5.
;
; A fast line carries 256 bytes: 64 groups of 4 bytes, each group the 32-bit
; big-endian number of its bytes written as 5 digits, least significant
; first, a digit d being the character 21h + d ("!" to "u"). Then the line's
; CRC-16 as a 16-bit number in 3 digits, then CR LF. The CRC-16 (polynomial
; 1021h, start FFFFh) runs over the block's area, its index, the line's
; number in the block (0 to 31) and the 256 bytes, so a line that is out of
; place or from another block fails it. After the 32nd line USR5 sends
; "CRC:" and the block's CRC-32 (the common reflected EDB88320h one) in 5
; digits.
;
; Digits come least significant first so that each is sent as soon as one
; division by 85 has made it: the line never waits for a whole group.

        include "LoaderRoutine.asm"

FAST_ENTRY:     equ 0B1C0h
CRC32_TABLE:    equ 0B800h      ; four pages: byte 0 to 3 of each entry
CRC16_TABLE:    equ 0BC00h      ; two pages: high byte, then low byte
DIGIT_BASE:     equ 21h         ; "!": digit 0
GROUPS_PER_LINE: equ 64

        defs FAST_ENTRY - $     ; the entries at a fixed place, for DEF USR

        jp usr3
        jp usr4
        jp usr5

; ---------------------------------------------------------------------------
; USR3(code): begins a fast block for the block code: line 0, CRC-32 reset.
; The first call also builds the CRC tables, which are not poked.
usr3:
        cp 2
        ret nz
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (fast_code),de       ; E: index, D: area
        xor a
        ld (fast_line),a
        ld hl,0FFFFh
        ld (crc32),hl
        ld (crc32+2),hl
        ld a,(tables_ready)
        or a
        ret nz
        call build_crc32_table
        call build_crc16_table
        ld a,1
        ld (tables_ready),a
        ret

; ---------------------------------------------------------------------------
; USR4(address): sends the 256 bytes from address on as one fast line; the
; result is the address after them.
usr4:
        cp 2
        ret nz
        di
        ld (fast_sp),sp
        ld sp,USR1_STACK
        ei
        ld (fast_arg),hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (fast_ptr),de
        ld hl,0FFFFh
        ld (crc16),hl
        ld a,(fast_code+1)
        ld b,a
        call crc16_byte         ; area
        ld a,(fast_code)
        ld b,a
        call crc16_byte         ; index
        ld a,(fast_line)
        ld b,a
        call crc16_byte         ; the line's place in the block
        ld a,GROUPS_PER_LINE
        ld (groups_left),a
usr4_group:
        ld hl,(fast_ptr)
        ld (crc_ptr),hl
        ld de,group
        ld bc,4
        ldir
        ld (fast_ptr),hl
        ld a,4
        ld (digits_left),a
usr4_digit:
        call div85
        call put_digit85
        ; One byte's CRCs after each digit spreads the work between characters.
        ld hl,(crc_ptr)
        ld b,(hl)
        inc hl
        ld (crc_ptr),hl
        call crc16_byte
        call crc32_byte
        ld hl,digits_left
        dec (hl)
        jr nz,usr4_digit
        ld a,(group+3)          ; what is left is below 85: the last digit
        call put_digit85
        ld hl,groups_left
        dec (hl)
        jr nz,usr4_group
        ld hl,(crc16)
        xor a
        ld (group),a
        ld (group+1),a
        ld a,h
        ld (group+2),a
        ld a,l
        ld (group+3),a
        call div85
        call put_digit85
        call div85
        call put_digit85
        ld a,(group+3)
        call put_digit85
        call put_line_end
        ld hl,fast_line
        inc (hl)
        ld de,(fast_ptr)
        ld hl,(fast_arg)
        ld (hl),e
        inc hl
        ld (hl),d
        di
        ld sp,(fast_sp)
        ei
        ret

; ---------------------------------------------------------------------------
; USR5(n): ends the fast block with "CRC:" and its CRC-32 in 5 digits.
usr5:
        cp 2
        ret nz
        di
        ld (fast_sp),sp
        ld sp,USR1_STACK
        ei
        ld a,'C'
        call RS232_PUT
        ld a,'R'
        call RS232_PUT
        ld a,'C'
        call RS232_PUT
        ld a,':'
        call RS232_PUT
        ld hl,crc32+3           ; most significant byte first, inverted
        ld de,group
        ld b,4
usr5_byte:
        ld a,(hl)
        cpl
        ld (de),a
        dec hl
        inc de
        djnz usr5_byte
        ld a,4
        ld (digits_left),a
usr5_digit:
        call div85
        call put_digit85
        ld hl,digits_left
        dec (hl)
        jr nz,usr5_digit
        ld a,(group+3)
        call put_digit85
        call put_line_end
        di
        ld sp,(fast_sp)
        ei
        ret

; Divides the 32-bit big-endian number at group by 85 in place, a byte at a
; time from the top; A: the remainder. Leading zero bytes stay as they are:
; each division leaves fewer, and the line's time goes into this loop.
div85:
        ld de,group
        ld h,0                  ; the remainder so far, below 85
        ld c,4
div85_skip:
        ld a,(de)
        or a
        jr nz,div85_first
        inc de
        dec c
        jr nz,div85_skip
        xor a                   ; the number was 0
        ret
div85_byte:
        ld a,(de)
div85_first:
        ld l,a
        ; Eight steps, unrolled: shift a bit in, subtract 85 where it goes.
        add hl,hl               ; H stays below 170: no carry out
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l                   ; a quotient bit
        add hl,hl      
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l
        add hl,hl      
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l
        add hl,hl      
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l
        add hl,hl      
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l
        add hl,hl      
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l
        add hl,hl      
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l
        add hl,hl      
        ld a,h
        sub 85
        jr c,$+4
        ld h,a
        inc l
        ld a,l
        ld (de),a
        inc de
        dec c
        jr nz,div85_byte
        ld a,h
        ret

; Sends the digit in A (0 to 84).
put_digit85:
        add a,DIGIT_BASE
        jp RS232_PUT

put_line_end:
        ld a,0Dh
        call RS232_PUT
        ld a,0Ah
        jp RS232_PUT

; Adds the byte in B to the line's CRC-16; keeps B.
crc16_byte:
        ld a,(crc16+1)
        xor b
        ld l,a
        ld h,CRC16_TABLE/256
        ld a,(crc16)
        xor (hl)
        ld (crc16+1),a
        inc h
        ld a,(hl)
        ld (crc16),a
        ret

; Adds the byte in B to the block's CRC-32 (reflected: the low byte first).
crc32_byte:
        ld a,(crc32)
        xor b
        ld l,a
        ld h,CRC32_TABLE/256
        ld de,(crc32+1)         ; E: byte 1, D: byte 2
        ld a,(hl)
        xor e
        ld (crc32),a
        inc h
        ld a,(hl)
        xor d
        ld (crc32+1),a
        inc h
        ld a,(crc32+3)
        xor (hl)
        ld (crc32+2),a
        inc h
        ld a,(hl)
        ld (crc32+3),a
        ret

; The CRC-32 of each byte value, reflected polynomial EDB88320h.
build_crc32_table:
        ld c,0
build_crc32_entry:
        ld l,c                  ; D E H L: the entry, L the low byte
        ld h,0
        ld de,0
        ld b,8
build_crc32_bit:
        srl d
        rr e
        rr h
        rr l
        jr nc,build_crc32_next
        ld a,d
        xor 0EDh
        ld d,a
        ld a,e
        xor 0B8h
        ld e,a
        ld a,h
        xor 83h
        ld h,a
        ld a,l
        xor 20h
        ld l,a
build_crc32_next:
        djnz build_crc32_bit
        push de
        push hl
        ld h,CRC32_TABLE/256
        ld l,c
        pop de
        ld (hl),e
        inc h
        ld (hl),d
        inc h
        pop de
        ld (hl),e
        inc h
        ld (hl),d
        inc c
        jr nz,build_crc32_entry
        ret

; The CRC-16 of each byte value, polynomial 1021h, most significant bit first.
build_crc16_table:
        ld c,0
build_crc16_entry:
        ld h,c
        ld l,0
        ld b,8
build_crc16_bit:
        add hl,hl
        jr nc,build_crc16_next
        ld a,h
        xor 10h
        ld h,a
        ld a,l
        xor 21h
        ld l,a
build_crc16_next:
        djnz build_crc16_bit
        ex de,hl
        ld h,CRC16_TABLE/256
        ld l,c
        ld (hl),d
        inc h
        ld (hl),e
        inc c
        jr nz,build_crc16_entry
        ret

; ---------------------------------------------------------------------------
; Variables, zero when poked.
fast_sp:        dw 0            ; the caller's stack pointer
fast_arg:       dw 0            ; address of the argument
fast_code:      dw 0            ; the block code: index, then area
fast_ptr:       dw 0            ; the next byte to send
crc_ptr:        dw 0            ; the next byte to add to the CRCs
crc16:          dw 0            ; the line's CRC-16
crc32:          dw 0, 0         ; the block's CRC-32, low byte first
group:          db 0, 0, 0, 0   ; the group being divided, big-endian
fast_line:      db 0            ; the line's number in the block
groups_left:    db 0
digits_left:    db 0
tables_ready:   db 0            ; the CRC tables are built
