// Drags the window from the page's app-region areas: a primary-button press
// (no modifier, first click) on an element whose nearest declared
// `app-region` (or `-webkit-app-region`) is `drag`, with no nearer `no-drag`,
// asks the shell on the "drag" channel to start moving the window; the shell
// takes the pointer's position and button state from the display itself.
//
// WebKitGTK drops the property when it parses CSS: computed style, the
// inline style object and style-sheet rules never show it. The declared
// value is therefore read from the source text: each element's `style`
// attribute, and the rules of the document's <style> elements (inside
// @media blocks that currently match, and @supports and @layer blocks).
// The attribute wins over rules; of the rules, the last matching one wins.
(function () {
  "use strict";
  const channel = window.webkit.messageHandlers.drag;
  const REGIONS = ["drag", "no-drag"];
  const DECLARATION = /(?:^|[;{\s])(?:-webkit-)?app-region\s*:\s*([a-z-]+)/gi;
  const GROUPS_OF_RULES = /^@(supports|layer|container)\b/i;

  // The last app-region value a declaration block gives, or undefined.
  function regionDeclared(block) {
    let region;
    for (const match of block.matchAll(DECLARATION)) {
      const value = match[1].toLowerCase();
      if (REGIONS.includes(value)) region = value;
    }
    return region;
  }

  // Appends to `rules` each {selector, region} of a style sheet's text.
  function collectRules(text, rules) {
    let start = 0;
    let depth = 0;
    let open = -1;
    for (let at = 0; at < text.length; at++) {
      const char = text[at];
      if (char === "{") {
        if (depth++ === 0) open = at;
      } else if (char === "}" && depth > 0) {
        if (--depth === 0) {
          collectRule(text.slice(start, open).trim(), text.slice(open + 1, at), rules);
          start = at + 1;
        }
      } else if (char === ";" && depth === 0) {
        start = at + 1;  // a statement such as @import or @charset
      }
    }
  }

  function collectRule(prelude, body, rules) {
    if (prelude.startsWith("@")) {
      const media = /^@media\b/i.test(prelude);
      if (media && window.matchMedia(prelude.slice(6).trim()).matches) collectRules(body, rules);
      else if (!media && GROUPS_OF_RULES.test(prelude)) collectRules(body, rules);
      return;
    }
    const region = regionDeclared(body);
    if (region !== undefined) rules.push({ selector: prelude, region });
  }

  function documentRules() {
    const rules = [];
    for (const style of document.querySelectorAll("style")) {
      collectRules(style.textContent.replace(/\/\*[\s\S]*?\*\//g, ""), rules);
    }
    return rules;
  }

  function matches(element, selector) {
    try {
      return element.matches(selector);
    } catch (invalid) {
      return false;
    }
  }

  // The element's own declared app-region, or undefined.
  function regionOf(element, rules) {
    const inline = regionDeclared(element.getAttribute("style") || "");
    if (inline !== undefined) return inline;
    let region;
    for (const rule of rules) {
      if (matches(element, rule.selector)) region = rule.region;
    }
    return region;
  }

  function inDragArea(target) {
    const rules = documentRules();
    for (let element = target; element instanceof Element; element = element.parentElement) {
      const region = regionOf(element, rules);
      if (region !== undefined) return region === "drag";
    }
    return false;
  }

  window.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.detail !== 1) return;
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (inDragArea(event.target)) channel.postMessage(null);
  }, true);
})();
