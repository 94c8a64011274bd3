// Reads app-region declarations out of CSS source text. WebKitGTK drops
// `app-region` and `-webkit-app-region` while it parses CSS, so neither the
// style-sheet objects nor computed style ever show them, and the drag script
// reads the text itself with these functions. They touch no DOM and no
// globals. This file is one expression whose value is the reader: the build
// puts it into app_region.js, and the unit tests evaluate it on its own.
//
// readSheet(text): what a style sheet's text declares, in source order:
//   {selector, region, important, specificity, media} for each complex
//     selector of a style rule that declares a region (a nested rule's
//     selector resolved against its parent's), `media` being the @media
//     conditions around it; @supports, @layer and @container blocks are
//     read as if their conditions held, @scope and others not at all;
//   {import, media} for each @import at the head of the sheet.
// readStyleAttribute(text): the declarations of a `style` attribute.
// winningRegion(declarations): the region the cascade gives an element from
//   the declarations that apply to it, in source order, or undefined.
// A region is "drag", "no-drag" or "none" (the initial value, which any
// CSS-wide keyword comes to here: the element itself declares no area).
(() => {
  "use strict";
  const PROPERTY = /^\s*(?:-webkit-)?app-region\s*$/i;
  const IMPORTANT = /!\s*important\s*$/i;
  const KEYWORDS = new Set(["drag", "no-drag", "none", "initial", "inherit", "unset", "revert", "revert-layer"]);
  // What starts a run of text that is not structure: a comment, a string,
  // an escape, or the inside of url(...) written without quotes.
  const SPECIAL = /\/\*|["'\\]|(?<![\w-])url\(\s*(?=[^\s"')])/gi;
  const BLOCKS_READ_AS_HOLDING = new Set(["supports", "layer", "container"]);
  const IMPORT = /^@import\s*(?:url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))\s*\)|"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')([\s\S]*)$/i;
  // Pseudo-classes that count as their most specific argument, and the
  // pseudo-elements that may still be written with one colon.
  const LIKE_ARGUMENT = new Set(["is", "not", "has", "matches", "-webkit-any"]);
  const NTH = new Set(["nth-child", "nth-last-child"]);
  const ONE_COLON_ELEMENTS = new Set(["before", "after", "first-line", "first-letter"]);

  // Two copies of `text`, each exactly as long: `plain` with comments
  // blanked, and `shape` with the insides of strings, of url(...) and
  // escaped characters blanked as well, so that every { } ; , ( ) [ ] : &
  // left in `shape` is structure.
  function views(text) {
    const plain = [];
    const shape = [];
    let kept = 0;  // where the text not yet copied starts
    const blank = (from, to, inPlainToo, filler) => {
      const gap = filler.repeat(to - from);
      const before = text.slice(kept, from);
      plain.push(before, inPlainToo ? gap : text.slice(from, to));
      shape.push(before, gap);
      kept = to;
    };
    // Skips to the unescaped `closer` (or a newline, for strings) from `at`.
    const upTo = (at, closer) => {
      while (at < text.length && text[at] !== closer && !(closer !== ")" && text[at] === "\n")) {
        at += text[at] === "\\" ? 2 : 1;
      }
      return Math.min(at, text.length);
    };
    const special = new RegExp(SPECIAL);
    for (let match; (match = special.exec(text)) !== null;) {
      const at = match.index;
      const found = match[0];
      let end;
      if (found === "/*") {
        const close = text.indexOf("*/", at + 2);
        end = close < 0 ? text.length : close + 2;
        blank(at, end, true, " ");
      } else if (found === "\\") {
        end = Math.min(at + 2, text.length);
        blank(at + 1, end, false, "_");
      } else {
        const opened = at + found.length;
        const close = upTo(opened, found.length === 1 ? found : ")");
        blank(opened, close, false, "_");
        end = close + 1;
      }
      special.lastIndex = end;
    }
    return { plain: plain.join("") + text.slice(kept), shape: shape.join("") + text.slice(kept) };
  }

  // The index of what closes the bracket opened at `open`, or the end.
  function closing(shape, open) {
    const opener = shape[open];
    const closer = { "{": "}", "(": ")", "[": "]" }[opener];
    let depth = 0;
    for (let at = open; at < shape.length; at++) {
      if (shape[at] === opener) depth++;
      else if (shape[at] === closer && --depth === 0) return at;
    }
    return shape.length;
  }

  // The statements and blocks between `start` and `end`: each {head} ends
  // with a `;` (or the end), each {head, body} is a prelude and its block.
  function* items(shape, start, end) {
    let from = start;
    let parens = 0;
    for (let at = start; at < end; at++) {
      const char = shape[at];
      if (char === "(" || char === "[") {
        parens++;
      } else if ((char === ")" || char === "]") && parens > 0) {
        parens--;
      } else if (char === ";" && parens === 0) {
        yield { head: [from, at] };
        from = at + 1;
      } else if (char === "{") {
        const close = Math.min(closing(shape, at), end);
        yield { head: [from, at], body: [at + 1, close] };
        at = close;
        from = close + 1;
        parens = 0;
      }
    }
    if (from < end) yield { head: [from, end] };
  }

  // The parts of `text` between the commas outside brackets and strings.
  function splitList(text) {
    const { shape } = views(text);
    const parts = [];
    let from = 0;
    for (let at = 0; at < shape.length; at++) {
      if ("([".includes(shape[at])) at = closing(shape, at);
      else if (shape[at] === ",") {
        parts.push(text.slice(from, at));
        from = at + 1;
      }
    }
    parts.push(text.slice(from));
    return parts.map((part) => part.trim()).filter((part) => part !== "");
  }

  // {region, important} of one declaration, or null for anything else.
  function declaration(text) {
    const colon = text.indexOf(":");
    if (colon < 0 || !PROPERTY.test(text.slice(0, colon))) return null;
    let value = text.slice(colon + 1).trim();
    const important = IMPORTANT.test(value);
    if (important) value = value.replace(IMPORTANT, "").trim();
    const keyword = value.toLowerCase();
    if (!KEYWORDS.has(keyword)) return null;
    return { region: keyword === "drag" || keyword === "no-drag" ? keyword : "none", important };
  }

  function identifierEnd(shape, at) {
    while (at < shape.length && (/[\w\-\u0080-\uffff]/.test(shape[at]) || shape[at] === "\\")) {
      at += shape[at] === "\\" ? 2 : 1;
    }
    return at;
  }

  function compare(one, other) {
    return one[0] - other[0] || one[1] - other[1] || one[2] - other[2];
  }

  function mostSpecific(list) {
    return splitList(list).map(specificity).reduce((best, next) => (compare(next, best) > 0 ? next : best), [0, 0, 0]);
  }

  // [ids, classes and the like, types and the like] of one complex selector.
  function specificity(selector) {
    const { shape } = views(selector);
    const count = [0, 0, 0];
    const add = (more) => more.forEach((n, column) => (count[column] += n));
    let at = 0;
    while (at < shape.length) {
      const char = shape[at];
      if (char === "#" || char === ".") {
        count[char === "#" ? 0 : 1]++;
        at = identifierEnd(shape, at + 1);
      } else if (char === "[") {
        count[1]++;
        at = closing(shape, at) + 1;
      } else if (char === ":") {
        const element = shape[at + 1] === ":";
        const nameStart = at + (element ? 2 : 1);
        at = identifierEnd(shape, nameStart);
        const name = shape.slice(nameStart, at).toLowerCase();
        let argument = "";
        if (shape[at] === "(") {
          const close = closing(shape, at);
          argument = selector.slice(at + 1, close);
          at = close + 1;
        }
        if (element || ONE_COLON_ELEMENTS.has(name)) count[2]++;
        else if (LIKE_ARGUMENT.has(name)) add(mostSpecific(argument));
        else if (name !== "where") {
          count[1]++;
          const of = NTH.has(name) ? /\sof\s/i.exec(argument) : null;
          if (of) add(mostSpecific(argument.slice(of.index + of[0].length)));
        }
      } else if (/[\w\-\u0080-\uffff\\]/.test(char)) {
        at = identifierEnd(shape, at);
        if (shape[at] !== "|") count[2]++;  // a namespace prefix counts for nothing
      } else {
        at++;
      }
    }
    return count;
  }

  // A nested rule's selectors, resolved against its parent's list.
  function nested(parents, prelude) {
    const parent = `:is(${parents.join(", ")})`;
    return splitList(prelude).map((selector) => {
      const { shape } = views(selector);
      if (!shape.includes("&")) return `${parent} ${selector}`;
      return selector.split("").map((char, at) => (shape[at] === "&" ? parent : char)).join("");
    });
  }

  function importOf(statement) {
    const match = IMPORT.exec(statement);
    if (match === null) return null;
    const url = match[1] ?? match[2] ?? match[3] ?? match[4] ?? match[5];
    let rest = match[6].trim().replace(/^layer\b(?:\s*\([^)]*\))?/i, "").trim();
    if (/^supports\(/i.test(rest)) rest = rest.slice(closing(views(rest).shape, 8) + 1).trim();
    return { import: url, media: rest === "" ? [] : [rest] };
  }

  // Reads the items between `start` and `end` of a sheet (its `views`) into
  // `out`. `scope` lists the selectors whose block this is (null outside
  // style rules), `media` the conditions around it.
  function readBlock(sheet, [start, end], scope, media, out, sheetHead) {
    let importsAllowed = sheetHead;
    for (const item of items(sheet.shape, start, end)) {
      const head = sheet.plain.slice(item.head[0], item.head[1]).trim();
      if (head === "" && !item.body) continue;
      const atRule = /^@([\w-]+)/.exec(head);
      const name = atRule ? atRule[1].toLowerCase() : null;
      if (name === "import" && !item.body) {
        const imported = importsAllowed ? importOf(head) : null;
        if (imported) out.push({ import: imported.import, media: media.concat(imported.media) });
        continue;
      }
      importsAllowed &&= item.body === undefined && (name === "charset" || name === "layer");
      const inner = (innerScope, innerMedia) =>
        readBlock(sheet, item.body, innerScope, innerMedia, out, false);
      if (name === "media" && item.body) {
        const query = head.slice(atRule[0].length).trim();
        inner(scope, query === "" ? media : media.concat(query));
      } else if (name !== null) {
        if (item.body && BLOCKS_READ_AS_HOLDING.has(name)) inner(scope, media);
      } else if (item.body) {
        if (!head.startsWith("--")) inner(scope === null ? splitList(head) : nested(scope, head), media);
      } else if (scope !== null) {
        const declared = declaration(head);
        if (declared === null) continue;
        for (const selector of scope) {
          out.push({ selector, ...declared, specificity: specificity(selector), media });
        }
      }
    }
  }

  function readSheet(text) {
    const out = [];
    readBlock(views(text), [0, text.length], null, [], out, true);
    return out;
  }

  function readStyleAttribute(text) {
    const { plain, shape } = views(text);
    const declared = [];
    for (const item of items(shape, 0, text.length)) {
      const found = item.body ? null : declaration(plain.slice(item.head[0], item.head[1]));
      if (found) declared.push({ ...found, inline: true });
    }
    return declared;
  }

  // Whether `later` beats `earlier`: importance, then the style attribute
  // over rules, then specificity; on a tie the later one wins.
  function beats(later, earlier) {
    if (later.important !== earlier.important) return later.important;
    if (Boolean(later.inline) !== Boolean(earlier.inline)) return Boolean(later.inline);
    return later.inline || compare(later.specificity, earlier.specificity) >= 0;
  }

  function winningRegion(declarations) {
    let winner;
    for (const declared of declarations) {
      if (winner === undefined || beats(declared, winner)) winner = declared;
    }
    return winner?.region;
  }

  return Object.freeze({ readSheet, readStyleAttribute, winningRegion });
})()
