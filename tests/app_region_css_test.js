// The app-region reader (src/shell/gtk/app_region_css.js) on CSS texts, run
// by node. Usage: node app_region_css_test.js <reader file>
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const test = require("node:test");
const vm = require("node:vm");

const css = vm.runInThisContext(fs.readFileSync(process.argv[2], "utf8"));

// What a rule says, without its specificity; an import as ["import", url, media].
const said = (entry) =>
  "import" in entry ? ["import", entry.import, entry.media]
    : [entry.selector, entry.region, entry.important, entry.media];

const SHEETS = [
  ["both spellings, any case", ".a { app-region: drag } .b { -WEBKIT-App-Region: No-Drag }",
    [[".a", "drag", false, []], [".b", "no-drag", false, []]]],
  ["!important, with room and a comment in it", ".a { app-region: drag ! /* */ important; color: red }",
    [[".a", "drag", true, []]]],
  ["every declaration of a block, in order", ".a { app-region: drag; app-region: no-drag }",
    [[".a", "drag", false, []], [".a", "no-drag", false, []]]],
  ["comments hide rules and declarations",
    "/* .x { app-region: drag } */ .a { /* app-region: no-drag; */ app-region: /* } */ drag }",
    [[".a", "drag", false, []]]],
  ["strings and url() holding braces and semicolons",
    ".a[title='} .x { app-region: drag'] { content: \"{;}\"; background: url(data:x;{}); app-region: no-drag }" +
    " .b { app-region: drag }",
    [[".a[title='} .x { app-region: drag']", "no-drag", false, []], [".b", "drag", false, []]]],
  ["an escaped brace in a selector", ".a\\{ { app-region: drag }", [[".a\\{", "drag", false, []]]],
  ["values that are not the property's are dropped; CSS-wide keywords mean none",
    ".a { app-region: dragg } .b { app-region: drag no-drag } .c { app-region: inherit } .d { app-region: }",
    [[".c", "none", false, []]]],
  ["a selector list, split outside brackets", ".a, :is(.b, .c) > d, [x=','] { app-region: drag }",
    [[".a", "drag", false, []], [":is(.b, .c) > d", "drag", false, []], ["[x=',']", "drag", false, []]]],
  ["nested at-rules: @media kept as conditions, @supports @layer @container read",
    "@media screen { @supports (display: grid) { @layer base { @container (min-width: 1px) {" +
    " @media (hover) { .a { app-region: drag } } } } } }",
    [[".a", "drag", false, ["screen", "(hover)"]]]],
  ["blocks that hold no style rules of the page's elements",
    "@font-face { app-region: drag } @keyframes k { from { app-region: drag } }" +
    " @scope (.x) { .a { app-region: drag } } @page { app-region: drag }",
    []],
  ["declarations outside style rules", "app-region: drag; @media screen { app-region: drag }", []],
  ["nested style rules resolve against their parent",
    ".card { app-region: drag; & .close { app-region: no-drag } > .title, &:hover { app-region: drag }" +
    " @media (x) { app-region: no-drag } }",
    [[".card", "drag", false, []], [":is(.card) .close", "no-drag", false, []],
      [":is(.card) > .title", "drag", false, []], [":is(.card):hover", "drag", false, []],
      [".card", "no-drag", false, ["(x)"]]]],
  ["a custom property's block value is no rule", ".a { --x: { app-region: drag }; } .b { app-region: drag }",
    [[".b", "drag", false, []]]],
  ["a sheet cut short ends its open blocks", "@media screen { .a { app-region: drag",
    [[".a", "drag", false, ["screen"]]]],
  ["@import at the head of a sheet, with layer, supports() and media",
    "@charset \"utf-8\"; @layer a, b; @import url(\"a.css\"); @import 'b.css' screen;" +
    " @import url(c.css) layer(base) supports(display: grid) print and (min-width: 10px);" +
    " @import url( d.css ) layer; .x { app-region: drag } @import \"late.css\";",
    [["import", "a.css", []], ["import", "b.css", ["screen"]],
      ["import", "c.css", ["print and (min-width: 10px)"]], ["import", "d.css", []],
      [".x", "drag", false, []]]],
  ["no @import after a rule, nor inside a block",
    ".x {} @import \"a.css\"; @media screen { @import \"b.css\"; }", []],
];

test("readSheet finds what a sheet declares", () => {
  for (const [what, text, expected] of SHEETS) {
    assert.deepEqual(css.readSheet(text).map(said), expected, what);
  }
});

const SPECIFICITIES = [
  ["*", [0, 0, 0]],
  ["div", [0, 0, 1]],
  ["#a.b[c='#d.e'] e::before", [1, 2, 2]],
  ["a:hover:before", [0, 1, 2]],
  [".a\\:b", [0, 1, 0]],
  ["svg|rect > *|g", [0, 0, 2]],
  [":is(#a, .b) c", [1, 0, 1]],
  [":not(.a, #b):has(> p)", [1, 0, 1]],
  [":where(#a) .b", [0, 1, 0]],
  ["li:nth-child(2n + 1 of .x, #y)", [1, 1, 1]],
  ["li:nth-child(odd)", [0, 1, 1]],
];

test("rules carry the specificity of their selector", () => {
  for (const [selector, expected] of SPECIFICITIES) {
    assert.deepEqual(css.readSheet(`${selector} { app-region: drag }`)[0].specificity, expected, selector);
  }
});

test("readStyleAttribute reads a declaration list", () => {
  assert.deepEqual(
    css.readStyleAttribute("color: red; -webkit-app-region: drag; app-region: no-drag !important; x { app-region: drag }"),
    [{ region: "drag", important: false, inline: true }, { region: "no-drag", important: true, inline: true }]);
  assert.deepEqual(css.readStyleAttribute("background: url(a;b)"), []);
});

// An element matched by every rule of the sheet, with the style attribute given.
const CASCADES = [
  ["nothing declared", ".a { color: red }", "", undefined],
  ["the later of equal rules", ".a { app-region: drag } .b { app-region: no-drag }", "", "no-drag"],
  ["the more specific before the later", "#a { app-region: no-drag } .b.c { app-region: drag }", "", "no-drag"],
  ["!important before specificity", ".b { app-region: drag !important } #a { app-region: no-drag }", "", "drag"],
  ["the style attribute before rules", "#a#a { app-region: drag }", "app-region: no-drag", "no-drag"],
  ["an !important rule before the attribute", ".a { app-region: drag !important }", "app-region: no-drag", "drag"],
  ["an !important attribute before an !important rule", "#a { app-region: drag !important }",
    "app-region: no-drag !important", "no-drag"],
  ["the later declaration of the attribute", "", "app-region: no-drag; app-region: drag", "drag"],
  ["none overrides a weaker drag", ".a { app-region: drag } #b { app-region: none }", "", "none"],
];

test("winningRegion applies the cascade", () => {
  for (const [what, sheet, attribute, expected] of CASCADES) {
    const declared = css.readSheet(sheet).concat(css.readStyleAttribute(attribute));
    assert.equal(css.winningRegion(declared), expected, what);
  }
});
