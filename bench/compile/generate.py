#!/usr/bin/env python3
"""Writes the same script twice, in this language and in Lua, for comparing
compile times: ordinary statements (assignments, IF, FOR, WHILE, REPEAT, calls,
comments) repeated with varying names and numbers up to a given size.

usage: generate.py BYTES OUT_STEM   (writes OUT_STEM.tsc and OUT_STEM.lua)
"""
import sys


def statements(i):
    n = str(i % 50)
    k = i % 6
    if k == 0:
        return (f"X{n} := X{n} + {i} * (Y - 3);\r\n",
                f"X{n} = X{n} + {i} * (Y - 3)\r\n")
    if k == 1:
        return (f"IF X{n} > LIMIT THEN S := COPY(S, 1, 10) ELSE S := S + 'abc';\r\n",
                f"if X{n} > LIMIT then S = string.sub(S, 1, 10) else S = S .. 'abc' end\r\n")
    if k == 2:
        return ("FOR I := 1 TO 10 DO A[I] := I * 2.5;  // fill\r\n",
                "for I = 1, 10 do A[I] = I * 2.5 end  -- fill\r\n")
    if k == 3:
        return ("WHILE K < 10 DO BEGIN INC(K); T := FORMAT('%d', K) END;\r\n",
                "while K < 10 do K = K + 1; T = string.format('%d', K) end\r\n")
    if k == 4:
        return (f"{{ a comment }} B := (X{n} <> 0) AND NOT (Y >= $1F);\r\n",
                f"--[[ a comment ]] B = (X{n} ~= 0) and not (Y >= 0x1F)\r\n")
    return ("REPEAT DEC(K) UNTIL K <= 0; Z := POS('b', 'abc') - LENGTH(S);\r\n",
            "repeat K = K - 1 until K <= 0; Z = string.find('abc', 'b', 1, true) - #S\r\n")


def main():
    size = int(sys.argv[1])
    stem = sys.argv[2]
    tsc = ["CONST LIMIT = 100;\r\n"]
    lua = ["local LIMIT = 100\r\n"]
    written = len(tsc[0])
    i = 0
    while written < size:
        # Lua counts every local a function declares (a FOR declares four)
        # and allows 32767, so its text is cut into functions.
        if i % 2000 == 0:
            lua.append("(function()\r\n" if i == 0 else "end)();\r\n(function()\r\n")
        a, b = statements(i)
        tsc.append(a)
        lua.append(b)
        written += len(a)
        i += 1
    lua.append("end)()\r\n")
    # The last statement needs no separator.
    tsc[-1] = tsc[-1].rstrip("\r\n").rstrip(";") + "\r\n"
    with open(stem + ".tsc", "w", newline="") as f:
        f.write("".join(tsc))
    with open(stem + ".lua", "w", newline="") as f:
        f.write("".join(lua))


if __name__ == "__main__":
    main()
