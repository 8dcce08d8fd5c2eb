; Unpacks one ZX0 stream (the current format, or the backwards one) and
; halts. Written for the tests from the stream format; clarity over size.
; The including file defines:
;   STREAM     the first byte of the stream (backwards: its last byte)
;   DEST       where the first byte goes (backwards: where the last goes)
;   BACKWARDS  1 for the backwards form, 0 for the current one

        org $8000

start:
        di
        ld sp, $7ff0
        ld hl, 1
        ld (lastoff), hl
        ld a, $80               ; no bits left: the first read fetches a byte
        ld (bits), a
        ld hl, STREAM
        ld de, DEST

literal:                        ; Elias(length), then that many bytes
        call elias
    IF BACKWARDS
        lddr
    ELSE
        ldir
    ENDIF
        call getbit
        jr c, newoff
        call elias              ; a repeat from the last offset
        call copy
        call getbit
        jr c, newoff
        jr literal

newoff:                         ; Elias(MSB+1), the low byte, Elias(length-1)
        call eliashigh
        ld a, b                 ; 256 ends the stream
        dec a
        or c
        jr z, done
        ld a, c                 ; BC = (MSB+1) * 128
        srl a
        ld b, a
        ld a, 0
        rra
        ld c, a
        ld a, (hl)
    IF BACKWARDS
        dec hl
    ELSE
        inc hl
    ENDIF
        ld (lsb), a
        srl a
        push hl
        ld h, b
        ld l, c
        ld c, a
        ld b, 0
    IF BACKWARDS                ; offset = MSB * 128 + (low >> 1) + 1
        add hl, bc
        ld bc, 127
        or a
        sbc hl, bc
    ELSE                        ; offset = MSB * 128 + 127 - (low >> 1) + 1
        or a
        sbc hl, bc
    ENDIF
        ld (lastoff), hl
        pop hl
        ld a, (lsb)             ; its lowest bit starts the length's code
        rra
        call eliasgiven
        inc bc
        call copy
        call getbit
        jr c, newoff
        jr literal

done:
        halt

; Copies BC bytes from the last offset back (backwards: on) to DE.
copy:
        push hl
        ld hl, (lastoff)
    IF BACKWARDS
        add hl, de
        lddr
    ELSE
        push bc
        ld b, h
        ld c, l
        ld h, d
        ld l, e
        or a
        sbc hl, bc
        pop bc
        ldir
    ENDIF
        pop hl
        ret

; One bit into the carry, most significant first; a new byte when the last
; one's bits ran out (the buffer keeps a 1 below its bits).
getbit:
        ld a, (bits)
        add a, a
        jr nz, gotbit
        ld a, (hl)
    IF BACKWARDS
        dec hl
    ELSE
        inc hl
    ENDIF
        rla
gotbit:
        ld (bits), a
        ret

; Interlaced Elias code into BC: a marker before each value bit, then the
; closing marker (1; backwards 0).
elias:
        call getbit
eliasgiven:                     ; the first marker already in the carry
        ld bc, 1
eliasloop:
    IF BACKWARDS
        ret nc
    ELSE
        ret c
    ENDIF
        call getbit
        rl c
        rl b
        call getbit
        jr eliasloop

; The same for an offset's high part: its value bits inverted in the
; current form.
eliashigh:
        call getbit
        ld bc, 1
highloop:
    IF BACKWARDS
        ret nc
    ELSE
        ret c
    ENDIF
        call getbit
    IF BACKWARDS
    ELSE
        ccf
    ENDIF
        rl c
        rl b
        call getbit
        jr highloop

lastoff: defw 0
bits:    defb 0
lsb:     defb 0
