// Drags the window from the page's app-region areas: a primary-button press
// (no modifier, first click) on an element whose nearest declared
// `app-region` (or `-webkit-app-region`) is `drag`, with no nearer `no-drag`,
// asks the shell on the "drag" channel to start moving the window; the shell
// takes the pointer's position and button state from the display itself.
//
// WebKitGTK drops the property when it parses CSS, so the declarations are
// read from the source text (see app_region_css.js): each element's `style`
// attribute, the text of the document's <style> elements, and its linked
// sheets with their @import chains. Linked sheets are fetched as the page's
// origin may fetch them: a same-origin sheet, or one of another origin whose
// server allows this origin to read it (CORS); a sheet the page may not read
// is left out. Each press evaluates the document as it is then; only what
// linked sheets declare is kept, read when their elements load.
//
// Not read: sheets built by script (constructed sheets, insertRule), the
// sheets of shadow trees, @scope blocks, and sheets the page's own
// Content-Security-Policy keeps it from fetching; cascade layers do not
// change the order of the rules. A sheet's text is read once per URL.
(function () {
  "use strict";
  const channel = window.webkit.messageHandlers.drag;
  const css = __EMBED_app_region_css__;

  // Linked and imported sheets by URL: their entries once read, null when the
  // page may not read them, undefined while being read.
  const fetched = new Map();

  function entriesAt(url) {
    if (!fetched.has(url)) fetchSheet(url);
    return fetched.get(url);
  }

  function fetchSheet(url) {
    fetched.set(url, undefined);
    fetch(url, { mode: "cors", credentials: "same-origin" })
      .then((response) => (response.ok ? response.text() : null))
      .then((text) => {
        const entries = text === null ? null : css.readSheet(text);
        fetched.set(url, entries);
        for (const entry of entries || []) {
          const imported = "import" in entry ? absolute(entry.import, url) : null;
          if (imported !== null) entriesAt(imported);
        }
      })
      .catch(() => fetched.set(url, null));
  }

  function absolute(reference, base) {
    try {
      return new URL(reference, base).href;
    } catch (invalid) {
      return null;
    }
  }

  // Appends a sheet's rules to `rules`, its imports' in their place. `chain`
  // holds the URLs of the sheets importing it, which it may not import again.
  function addSheet(entries, base, media, chain, rules) {
    for (const entry of entries || []) {
      const within = media.concat(entry.media);
      if (!("import" in entry)) {
        rules.push({ ...entry, media: within });
        continue;
      }
      const url = absolute(entry.import, base);
      if (url !== null && !chain.includes(url)) addSheet(entriesAt(url), url, within, chain.concat(url), rules);
    }
  }

  // The rules of the sheets the document applies now, in cascade order.
  function documentRules() {
    const rules = [];
    for (const owner of document.querySelectorAll("style, link")) {
      const sheet = owner.sheet;
      if (!sheet || sheet.disabled) continue;
      const media = sheet.media.mediaText ? [sheet.media.mediaText] : [];
      if (owner.localName === "link") addSheet(entriesAt(owner.href), owner.href, media, [owner.href], rules);
      else addSheet(css.readSheet(owner.textContent), document.baseURI, media, [], rules);
    }
    const matched = new Map();
    const holds = (query) => {
      if (!matched.has(query)) matched.set(query, window.matchMedia(query).matches);
      return matched.get(query);
    };
    return rules.filter((rule) => rule.media.every(holds));
  }

  function matches(element, selector) {
    try {
      return element.matches(selector);
    } catch (invalid) {
      return false;
    }
  }

  function inDragArea(target) {
    const rules = documentRules();
    for (let element = target; element instanceof Element; element = element.parentElement) {
      const declared = rules.filter((rule) => matches(element, rule.selector));
      const region = css.winningRegion(declared.concat(css.readStyleAttribute(element.getAttribute("style") || "")));
      if (region === "drag" || region === "no-drag") return region === "drag";
    }
    return false;
  }

  // A sheet's element fires "load" once the sheet and its imports are in,
  // also for elements added or changed later: read what it reaches then, so
  // that the next press finds it read.
  document.addEventListener("load", (event) => {
    if (event.target instanceof HTMLLinkElement || event.target instanceof HTMLStyleElement) documentRules();
  }, true);

  window.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.detail !== 1) return;
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (inDragArea(event.target)) channel.postMessage(null);
  }, true);
})();
