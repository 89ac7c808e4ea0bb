#!/usr/bin/env bash
# Writes the editor syntax files under editors/ from the functions that
# `tscript --list-functions` names, so that they name what the library has.
#   scripts/editors.sh [TSCRIPT [DIR]]
# TSCRIPT defaults to build/default/tools/tscript/tscript, DIR to editors/.
# A test runs it into a scratch folder and compares with editors/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tscript="${1:-$root/build/default/tools/tscript/tscript}"
out="${2:-$root/editors}"

# The declarations and the function names, one a line, in the library's order.
declarations="$("$tscript" --list-functions)"
functions="$(sed 's/(.*//' <<<"$declarations")"
[ -n "$functions" ] || { echo "editors.sh: $tscript listed no functions" >&2; exit 1; }
statements="CONST BEGIN END IF THEN ELSE WHILE REPEAT UNTIL FOR TO DOWNTO DO"
operators="AND OR XOR DIV MOD NOT"
constants="TRUE FALSE STRING INTEGER FLOAT BOOLEAN"
alternatives() { tr ' \n' '||' <<<"$*" | sed 's/|*$//'; }
# Words as the items of a JSON array.
jsonWords() { tr ' \n' '\n\n' <<<"$*" | sed '/^$/d; s/.*/"&"/' | paste -sd, | sed 's/,/, /g'; }

mkdir -p "$out/vim/syntax" "$out/vim/ftdetect" "$out/vscode/syntaxes" "$out/codemirror"

cat >"$out/vim/syntax/tscript.vim" <<EOF
" Vim syntax file for Script programs (*.tsc). Written by scripts/editors.sh.
if exists("b:current_syntax")
  finish
endif
syn case ignore
syn keyword tscriptStatement $statements
syn keyword tscriptOperator $operators
syn keyword tscriptConstant $constants
syn keyword tscriptFunction $(tr '\n' ' ' <<<"$functions" | sed 's/ *$//')
syn region tscriptString start=+'+ skip=+''+ end=+'+ oneline
syn match tscriptCharacter "#\d\+"
syn match tscriptNumber "\<\d\+\(\.\d*\)\=\([eE][+-]\=\d\+\)\=\w\@!"
syn match tscriptNumber "\\$\x\+"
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
EOF

cat >"$out/vim/ftdetect/tscript.vim" <<'EOF'
" Vim takes *.tsc for another language by default: this one wins.
au BufRead,BufNewFile *.tsc set filetype=tscript
EOF

cat >"$out/vscode/syntaxes/tscript.tmLanguage.json" <<EOF
{
  "\$comment": "TextMate grammar for Script programs (*.tsc). Written by scripts/editors.sh.",
  "name": "Script",
  "scopeName": "source.tscript",
  "fileTypes": ["tsc"],
  "patterns": [
    { "name": "comment.line.double-slash.tscript", "match": "//.*\$" },
    { "name": "comment.block.tscript", "begin": "\\\\{", "end": "\\\\}" },
    {
      "name": "string.quoted.single.tscript",
      "begin": "'",
      "end": "'(?!')|\$",
      "patterns": [{ "name": "constant.character.escape.tscript", "match": "''" }]
    },
    { "name": "constant.character.tscript", "match": "#[0-9]+" },
    { "name": "constant.numeric.hex.tscript", "match": "\\\\\$[0-9A-Fa-f]+" },
    { "name": "constant.numeric.tscript", "match": "\\\\b[0-9]+(\\\\.[0-9]*)?([eE][+-]?[0-9]+)?(?![A-Za-z0-9_])" },
    { "name": "keyword.control.tscript", "match": "(?i)\\\\b($(alternatives $statements))\\\\b" },
    { "name": "keyword.operator.word.tscript", "match": "(?i)\\\\b($(alternatives $operators))\\\\b" },
    { "name": "constant.language.tscript", "match": "(?i)\\\\b($(alternatives $constants))\\\\b" },
    { "name": "support.function.tscript", "match": "(?i)\\\\b($(alternatives $functions))\\\\b" },
    { "name": "keyword.operator.tscript", "match": ":=|<>|<=|>=|[-+*/=<>]" }
  ]
}
EOF

cat >"$out/vscode/language-configuration.json" <<'EOF'
{
  "comments": { "lineComment": "//", "blockComment": ["{", "}"] },
  "brackets": [["(", ")"], ["[", "]"]],
  "autoClosingPairs": [["(", ")"], ["[", "]"], ["'", "'"]],
  "surroundingPairs": [["(", ")"], ["[", "]"], ["'", "'"]]
}
EOF

cat >"$out/vscode/package.json" <<'EOF'
{
  "name": "tscript-syntax",
  "displayName": "Script language",
  "description": "Syntax highlighting for Script programs (*.tsc)",
  "version": "1.0.0",
  "engines": { "vscode": "^1.60.0" },
  "categories": ["Programming Languages"],
  "contributes": {
    "languages": [
      {
        "id": "tscript",
        "aliases": ["Script", "tscript"],
        "extensions": [".tsc"],
        "configuration": "./language-configuration.json"
      }
    ],
    "grammars": [
      { "language": "tscript", "scopeName": "source.tscript", "path": "./syntaxes/tscript.tmLanguage.json" }
    ]
  }
}
EOF

# The playground's editor (web/site/language.js) reads this: the words, the
# declarations for completion, and the number patterns of the grammar above.
{
  echo '{'
  echo '  "comment": "The words of Script programs for the playground editor. Written by scripts/editors.sh.",'
  echo "  \"statements\": [$(jsonWords $statements)],"
  echo "  \"operators\": [$(jsonWords $operators)],"
  echo "  \"constants\": [$(jsonWords $constants)],"
  echo '  "number": "[0-9]+(\\.[0-9]*)?([eE][+-]?[0-9]+)?(?![A-Za-z0-9_])",'
  echo '  "hex": "\\$[0-9A-Fa-f]+",'
  echo '  "functions": ['
  sed 's/"/\\"/g; s/^\(\([^(]*\).*\)$/    { "name": "\2", "declaration": "\1" },/; $ s/,$//' <<<"$declarations"
  echo '  ]'
  echo '}'
} >"$out/codemirror/language.json"
