// The host's reading of a document: the registry that names its elements to the host, and the
// document-model helpers the host calls.
//
// It runs in a world of its own (an isolated world of the engine, made for each document the host
// reads), which shares the page's nodes but none of its script: the built-ins, prototypes and
// window properties seen here are the engine's own whatever the page replaced in its world, and
// nothing here calls into the page's code. The page cannot see this world nor anything it holds.
(() => {
if (window.__zuntRead) return;
const byId = new Map(), ids = new WeakMap(), saved = new Map();
let next = 1;
function ref(node) {
  let id = ids.get(node);
  if (!id) { id = next++; ids.set(node, id); byId.set(id, new WeakRef(node)); }
  return id;
}
function deref(id) { const w = byId.get(id); return w ? (w.deref() || null) : null; }

function rect(r) { return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; }
function el(id) { const e = deref(id); if (!e) throw new Error('gone'); return e; }
// The markup of a range, made and serialised in a document of its own that has no window: it runs
// no script and fetches nothing. Clones made in the page's document would fetch their pictures
// again and run their onload and onerror handlers, and the page would learn it was clipped. What
// the range covers is copied there (the nodes on the ways down to its two ends, each alone, and
// whole the nodes between them), so that the copy costs what is selected, not the page; the same
// range is then taken over the copy.
function isText(n) { return n.nodeType === 3 || n.nodeType === 4 || n.nodeType === 7 || n.nodeType === 8; }
function wayDown(node, root) {
  const way = [];
  for (let n = node; n !== root; n = n.parentNode) way.push(n);
  way.push(root);
  return way.reverse();
}
function markup(range) {
  const inert = document.implementation.createHTMLDocument('');
  const root = range.commonAncestorContainer;
  const first = range.startContainer, last = range.endContainer;
  const toFirst = wayDown(first, root), toLast = wayDown(last, root);
  let start = null, end = null;
  // A copy of n, which lies on the way to the range's start (from) or its end (to) or both, at
  // this depth, holding what of n the range covers.
  function part(n, depth, from, to) {
    // A shadow root cannot be imported itself; its children can, into a fragment of the copy.
    const copy = n.nodeType === 11 ? inert.createDocumentFragment() : inert.importNode(n, false);
    if (isText(n)) {
      if (from) start = [copy, range.startOffset];
      if (to) end = [copy, range.endOffset];
      return copy;
    }
    let child = n.firstChild, stop = null, inFirst = null, inLast = null;
    if (from && n === first) { child = n.childNodes[range.startOffset] || null; start = [copy, 0]; }
    else if (from) child = inFirst = toFirst[depth + 1];
    if (to && n === last) stop = n.childNodes[range.endOffset] || null;
    else if (to) inLast = toLast[depth + 1];
    let count = 0;
    for (; child && child !== stop; child = child.nextSibling) {
      const a = child === inFirst, b = child === inLast;
      copy.appendChild(a || b ? part(child, depth + 1, a, b) : inert.importNode(child, true));
      ++count;
      if (b) break;
    }
    if (to && n === last) end = [copy, count];
    return copy;
  }
  part(root, 0, true, true);
  const r = inert.createRange();
  r.setStart(...start);
  r.setEnd(...end);
  const d = inert.createElement('div');
  d.appendChild(r.cloneContents());
  return d.innerHTML;
}
// The page's open shadow roots, and those inside them.
function shadowRoots(root, out) {
  for (const e of root.querySelectorAll('*')) {
    const inside = e.shadowRoot;
    if (inside) { out.push(inside); shadowRoots(inside, out); }
  }
  return out;
}
// The element a node is in; a shadow root's is its host.
function elementOf(node) {
  let n = node;
  while (n && n.nodeType !== 1) n = n.nodeType === 11 && n.host ? n.host : n.parentNode;
  return n || document.documentElement;
}
// The selection's range. One inside a shadow tree is given by the selection as a collapsed range
// outside it, at its host; the composed range that names the page's shadow roots has its ends
// where the member put them.
function selected(s) {
  const r = s.getRangeAt(0);
  if (!r.collapsed || typeof s.getComposedRanges !== 'function') return r;
  const roots = shadowRoots(document, []);
  if (!roots.length) return r;
  const [c] = s.getComposedRanges({shadowRoots: roots});
  if (!c || c.collapsed) return r;
  // A range lies in one tree: ends in two are lifted to the innermost tree holding both, each to
  // the side of its host that keeps what was selected inside.
  const outer = new Set();
  for (let t = c.endContainer.getRootNode(); t; t = t.host && t.host.getRootNode()) outer.add(t);
  let tree = c.startContainer.getRootNode();
  while (!outer.has(tree) && tree.host) tree = tree.host.getRootNode();
  const range = new Range();
  range.setStart(...lift(c.startContainer, c.startOffset, tree, false));
  range.setEnd(...lift(c.endContainer, c.endOffset, tree, true));
  return range;
}
function lift(node, offset, tree, after) {
  while (node.getRootNode() !== tree && node.getRootNode().host) {
    const host = node.getRootNode().host;
    node = host.parentNode;
    offset = Array.prototype.indexOf.call(node.childNodes, host) + (after ? 1 : 0);
  }
  return [node, offset];
}
const ops = {
  doc() { return {title: document.title, url: location.href, root: ref(document.documentElement || document), body: document.body ? ref(document.body) : 0}; },
  at(x, y) { const e = document.elementFromPoint(x, y); return e ? ref(e) : 0; },
  // The viewport: where the document is scrolled to, and its size.
  view() { return [scrollX, scrollY, innerWidth, innerHeight]; },
  tag(id) { return el(id).tagName || el(id).nodeName; },
  parent(id) { const p = el(id).parentElement; return p ? ref(p) : 0; },
  children(id) { return Array.from(el(id).children, ref); },
  all(id, selector) { return Array.from(el(id).querySelectorAll(selector), ref); },
  getAttr(id, name) { return el(id).getAttribute(name); },
  setAttr(id, name, value) { el(id).setAttribute(name, value); return true; },
  removeAttr(id, name) { const e = el(id); const had = e.hasAttribute(name); e.removeAttribute(name); return had; },
  inner(id) { return el(id).innerHTML; },
  outer(id) { return el(id).outerHTML; },
  setInner(id, html) { el(id).innerHTML = html; return true; },
  text(id) { return el(id).textContent; },
  rects(id) {
    const e = el(id);
    return {bounding: rect(e.getBoundingClientRect()),
            client: {left: e.clientLeft, top: e.clientTop, width: e.clientWidth, height: e.clientHeight},
            scroll: {left: e.scrollLeft, top: e.scrollTop, width: e.scrollWidth, height: e.scrollHeight}};
  },
  scrollTo(id, left, top) { const e = el(id); e.scrollLeft = left; e.scrollTop = top; return {left: e.scrollLeft, top: e.scrollTop}; },
  pageRect(id) {
    const r = el(id).getBoundingClientRect();
    return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height};
  },
  selection() {
    const s = getSelection();
    const r = s && s.rangeCount ? selected(s) : null;
    if (!r || r.collapsed) return {text: '', html: '', saved: 0};
    const token = next++;
    saved.set(token, r.cloneRange());
    return {text: s.toString() || r.toString(), html: markup(r), saved: token,
            container: ref(elementOf(r.commonAncestorContainer))};
  },
  emptySelection() { const s = getSelection(); if (s) s.removeAllRanges(); return true; },
  restoreSelection(token) {
    const r = saved.get(token); if (!r) return false;
    const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true;
  },
  styleSheets() {
    const out = [];
    for (const sheet of document.styleSheets) {
      try { out.push(Array.from(sheet.cssRules, r => r.cssText).join('\n')); } catch (e) { out.push(''); }
    }
    return out;
  },
  parse(html) {
    const d = new DOMParser().parseFromString(html, 'text/html');
    return ref(d.documentElement);
  },
};
Object.defineProperty(window, '__zuntRead', {value: Object.freeze({ops, ref, deref})});
})();
