" Vim syntax file for Script programs (*.tsc). Written by scripts/editors.sh.
if exists("b:current_syntax")
  finish
endif
syn case ignore
syn keyword tscriptStatement CONST BEGIN END IF THEN ELSE WHILE REPEAT UNTIL FOR TO DOWNTO DO
syn keyword tscriptOperator AND OR XOR DIV MOD NOT
syn keyword tscriptConstant TRUE FALSE STRING INTEGER FLOAT BOOLEAN
syn keyword tscriptFunction SCRIPT SET ARRAY TYPE INC DEC ROUND TRUNC INT FRAC LENGTH INSERT DELETE COPY POS STRTOINT INTTOSTR FORMAT NOW FORMATDATETIME COPYRIGHT WRITE WRITELN READLN
syn region tscriptString start=+'+ skip=+''+ end=+'+ oneline
syn match tscriptCharacter "#\d\+"
syn match tscriptNumber "\<\d\+\(\.\d*\)\=\([eE][+-]\=\d\+\)\=\w\@!"
syn match tscriptNumber "\$\x\+"
syn region tscriptComment start="{" end="}"
syn match tscriptComment "//.*$"
hi def link tscriptStatement Statement
hi def link tscriptOperator Operator
hi def link tscriptConstant Constant
hi def link tscriptFunction Function
hi def link tscriptString String
hi def link tscriptCharacter Character
hi def link tscriptNumber Number
hi def link tscriptComment Comment
let b:current_syntax = "tscript"
