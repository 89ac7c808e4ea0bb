// The Script language for the editor: highlighting and completion from the
// words scripts/editors.sh writes from the library (editors/codemirror), the
// same lists the Vim and VS Code syntax files are made of.

import { StreamLanguage, LanguageSupport } from '@codemirror/language';
import words from '../../editors/codemirror/language.json';

const upper = (list) => new Set(list.map((word) => word.toUpperCase()));
const statements = upper(words.statements);
const operators = upper(words.operators);
const constants = upper(words.constants);
const functions = new Map(words.functions.map((f) => [f.name, f.declaration]));
const number = new RegExp(`^(?:${words.number})`);
const hex = new RegExp(`^${words.hex}`);

// The state carries only whether a { comment is still open.
function token(stream, state) {
  if (state.inComment) {
    if (stream.skipTo('}')) {
      stream.next();
      state.inComment = false;
    } else {
      stream.skipToEnd();
    }
    return 'blockComment';
  }
  if (stream.eatSpace()) return null;
  if (stream.match('//')) {
    stream.skipToEnd();
    return 'lineComment';
  }
  if (stream.eat('{')) {
    state.inComment = true;
    return token(stream, state) ?? 'blockComment';
  }
  if (stream.eat("'")) {
    // '' inside a string is a quote; a string ends with its line.
    while (!stream.eol()) {
      if (stream.next() === "'" && !stream.eat("'")) break;
    }
    return 'string';
  }
  if (stream.match(/^#[0-9]+/)) return 'character';
  if (stream.match(hex) || stream.match(number)) return 'number';
  if (stream.match(/^[A-Za-z_][A-Za-z0-9_]*/)) {
    const word = stream.current().toUpperCase();
    if (statements.has(word)) return 'keyword';
    if (operators.has(word)) return 'operatorKeyword';
    if (constants.has(word)) return 'atom';
    if (functions.has(word)) return 'variableName.standard';
    return 'variableName';
  }
  if (stream.match(/^(:=|<>|<=|>=|[-+*/=<>])/)) return 'operator';
  stream.next();
  return null;
}

const script = StreamLanguage.define({
  name: 'script',
  startState: () => ({ inComment: false }),
  token,
  languageData: {
    commentTokens: { line: '//', block: { open: '{', close: '}' } },
  },
});

// The built-ins and the page's WRITE, WRITELN and READLN, each with its
// declaration, completed from a word's first letter.
const options = words.functions.map((f) => ({ label: f.name, detail: f.declaration.slice(f.name.length), type: 'function' }))
  .concat([...statements, ...operators, ...constants].map((word) => ({ label: word, type: 'keyword' })));

function complete(context) {
  const word = context.matchBefore(/[A-Za-z_][A-Za-z0-9_]*/);
  if (!word || (word.from === word.to && !context.explicit)) return null;
  return { from: word.from, options, validFor: /^[A-Za-z_][A-Za-z0-9_]*$/ };
}

export function scriptLanguage() {
  return new LanguageSupport(script, script.data.of({ autocomplete: complete }));
}

// The declaration of a function, for a hover or a hint; undefined for other names.
export const declarationOf = (name) => functions.get(name.toUpperCase());
