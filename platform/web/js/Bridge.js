// The bridge every document of ours runs before its own script: window.external, ActiveXObject
// and window.close as proxies whose calls go to the host and wait for its answer; the registry
// that names elements to the host; and the document-model helpers the host calls.
//
// Kept in the page under a name no page uses; the helpers are captured before the page's own
// script runs, so a page that replaces XMLHttpRequest or a DOM method does not change them.
(() => {
if (window.__zunt) return;
const base = 'https://zunt.external.invalid/';
const XHR = XMLHttpRequest, open = XHR.prototype.open, send = XHR.prototype.send;
const parse = JSON.parse, stringify = JSON.stringify;
const byId = new Map(), ids = new WeakMap(), saved = new Map();
let next = 1;
function ref(node) {
  let id = ids.get(node);
  if (!id) { id = next++; ids.set(node, id); byId.set(id, new WeakRef(node)); }
  return id;
}
function deref(id) { const w = byId.get(id); return w ? (w.deref() || null) : null; }
const objects = new Map();
const boxOf = Element.prototype.getBoundingClientRect;
// A collection goes as its elements, each with its tag name, so that the host can read both
// while the page waits in its call (when it cannot ask the page anything).
function isCollection(v) { return v instanceof HTMLAllCollection || v instanceof HTMLCollection || v instanceof NodeList; }
function enc(v) {
  if (v === undefined) return null;
  if (isCollection(v)) return {$col: Array.from(v, n => enc(n))};
  if (v instanceof Node) {
    // Where a top document's element is on the screen as it is handed over: while the page
    // waits in its call nobody can ask it.
    if (!(v instanceof Element) || window !== window.top) return {$el: ref(v), tag: v.nodeName};
    const r = boxOf.call(v);
    return {$el: ref(v), tag: v.nodeName, box: [r.left, r.top, r.right, r.bottom]};
  }
  if (v && typeof v === 'object' && v.__zuntId) return {$obj: v.__zuntId};
  if (typeof v === 'function') return null;
  return v;
}
function dec(v) {
  if (v && typeof v === 'object') {
    if ('$el' in v) return deref(v.$el);
    if ('$obj' in v) return object(v.$obj);
  }
  return v;
}
// The host's binding: taken off the window before any page script can reach it, so every call
// that comes through it is ours.
const bind = window.__zuntCall;
delete window.__zuntCall;
let calls = 0, waiting = 0, reply = null;
// The host hands its answer in here (__zunt.answer) while the page is stopped in __zuntWait.
function takeAnswer(n, status, text) { if (n === waiting) reply = {status, text}; }
// The call goes out through the binding and the page stops at the debugger statement until the
// host has answered; nothing of the page runs in between. Much faster than a synchronous request.
function __zuntWait(kind, text) {
  bind(kind + ' ' + waiting + ' ' + text);
  debugger;
}
function call(kind, body) {
  const text = stringify(body);
  let status = 0, answer = '';
  if (bind) {
    waiting = ++calls;
    reply = null;
    try { __zuntWait(kind, text); } finally { waiting = 0; }
    if (reply) ({status, text: answer} = reply);
    reply = null;
  }
  if (!status) {
    // Not stopped, so not answered: the paused request asks the host instead (the call's number
    // lets the host give an answer it made already).
    const x = new XHR();
    open.call(x, 'POST', base + kind + '?call=' + calls, false);
    send.call(x, text);
    status = x.status;
    answer = x.responseText;
  }
  if (status !== 200) throw new Error(answer || 'Permission denied');
  const r = parse(answer);
  // What the host wrote to elements during the call is in place before the page goes on.
  if (r.clear) clearHandlers(r.clear);
  // Events the object fired while it answered run before the call returns, as they did there.
  if (r.events) for (const e of r.events) fireEvent(e.obj, e.name, e.args);
  if ('error' in r) throw new Error(r.error);
  return r;
}
// [[element, [handler names]], ...]: each named handler the element has becomes null.
function clearHandlers(list) {
  for (const [id, names] of list) {
    const e = deref(id);
    if (e) for (const name of names) if (name in e) e[name] = null;
  }
  return true;
}
// Handlers of an object's events: attachEvent, an on<name> property, and <script for=id
// event="Name(args)"> of the element that embeds it; names compare without case, as the
// object's own members do.
const report = typeof reportError === 'function' ? reportError.bind(window) : () => {};
const embeddedById = new Map(), compiled = new WeakMap();
function scriptHandlers(id, key) {
  const e = embeddedById.get(id);
  if (!e) return [];
  const names = [e.id, e.getAttribute('name')].filter(Boolean);
  const out = [];
  if (!names.length) return out;
  for (const s of document.querySelectorAll('script[for][event]')) {
    if (!names.includes(s.getAttribute('for').trim())) continue;
    let c = compiled.get(s);
    if (!c) {
      c = {key: '', fn: null};
      const m = /^\s*([A-Za-z_$][\w$]*)\s*(?:\(([^)]*)\))?\s*;?\s*$/.exec(s.getAttribute('event'));
      const params = m ? (m[2] || '').split(',').map(p => p.trim()).filter(Boolean) : [];
      if (m && params.every(p => /^[A-Za-z_$][\w$]*$/.test(p))) {
        try { c = {key: m[1].toLowerCase(), fn: new Function(...params, s.text)}; } catch (err) { report(err); }
      }
      compiled.set(s, c);
    }
    if (c.fn && c.key === key) out.push(c.fn);
  }
  return out;
}
function fireEvent(id, name, args) {
  const o = objects.get(id);
  if (!o) return false;
  const key = String(name).toLowerCase();
  const h = o.__zuntHandlers;
  const list = (h.get(key) || []).concat(h.get('prop:' + key) || [], scriptHandlers(id, key));
  const values = (args || []).map(dec);
  const self = embeddedById.get(id) || o;
  for (const fn of list) { try { fn.apply(self, values); } catch (e) { report(e); } }
  return list.length > 0;
}
function object(id) {
  if (objects.has(id)) return objects.get(id);
  const methods = new Set(), handlers = new Map();
  const local = {
    attachEvent(name, fn) {
      if (typeof fn !== 'function') return false;
      const key = String(name).toLowerCase();
      if (!handlers.has(key)) handlers.set(key, []);
      handlers.get(key).push(fn);
      return true;
    },
    detachEvent(name, fn) { const l = handlers.get(String(name).toLowerCase()) || []; const i = l.indexOf(fn); if (i >= 0) l.splice(i, 1); },
  };
  const proxy = new Proxy(function () {}, {
    get(t, name) {
      if (name === '__zuntId') return id;
      if (name === '__zuntHandlers') return handlers;
      if (typeof name !== 'string' || name === 'then' || name === 'toJSON') return undefined;
      if (name in local) return local[name];
      if (handlers.has('prop:' + name.toLowerCase())) return handlers.get('prop:' + name.toLowerCase())[0];
      const invoke = (...a) => dec(call('invoke', {obj: id, name, args: a.map(enc)}).value);
      if (methods.has(name)) return invoke;
      const r = call('get', {obj: id, name});
      if (r.method) { methods.add(name); return invoke; }
      return dec(r.value);
    },
    set(t, name, value) {
      const key = typeof name === 'string' ? 'prop:' + name.toLowerCase() : '';
      if (typeof value === 'function') { handlers.set(key, [value]); return true; }
      if (value == null && handlers.has(key)) { handlers.delete(key); return true; }
      call('put', {obj: id, name, value: enc(value)});
      return true;
    },
  });
  objects.set(id, proxy);
  return proxy;
}
// A name is asked for as a property first; what the host answers only as a method becomes a
// function, remembered so that later calls cost one request.
const externalMethods = new Set();
const external = new Proxy({}, {
  get(t, name) {
    if (typeof name !== 'string' || name === 'then' || name === 'toJSON') return undefined;
    const invoke = (...a) => dec(call('call', {name, args: a.map(enc)}).value);
    if (externalMethods.has(name)) return invoke;
    const r = call('xget', {name});
    if (r.method) { externalMethods.add(name); return invoke; }
    return dec(r.value);
  },
});
function ActiveXObject(progid) { return object(call('create', {progid: String(progid)}).value.$obj); }
Object.defineProperty(window, 'external', {value: external, configurable: false, writable: false});
Object.defineProperty(window, 'ActiveXObject', {value: ActiveXObject, configurable: false, writable: false});
// Controls a page embeds with <object classid="clsid:...">: the host makes each one and shows its
// window over the element's box; the element answers the control's members through its prototype.
function post(kind, body) {
  const x = new XHR();
  open.call(x, 'POST', base + kind, true);
  send.call(x, stringify(body));
}
const embedded = new Map();
function box(e) { const r = e.getBoundingClientRect(); return {left: Math.round(r.left), top: Math.round(r.top), right: Math.round(r.right), bottom: Math.round(r.bottom)}; }
function embed(e) {
  if (embedded.has(e) || window !== top) return;
  const m = /^\s*clsid:\s*\{?([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\}?\s*$/i.exec(e.getAttribute('classid') || '');
  if (!m) return;
  embedded.set(e, 0);
  // Without a player of its own the element would show its fallback as an inline box.
  e.style.display = 'inline-block';
  for (const side of ['width', 'height']) {
    const v = e.getAttribute(side);
    if (v) e.style[side] = /^\d+$/.test(v) ? v + 'px' : v;
  }
  e.style.verticalAlign = 'top';
  const params = {};
  for (const p of e.querySelectorAll(':scope > param')) if (p.name) params[p.name] = p.value;
  let id;
  try { id = call('embed', {clsid: m[1], params, rect: box(e)}).value.$obj; } catch (err) { e.style.display = ''; return; }
  // The control is there: its fallback content is not.
  for (const child of Array.from(e.childNodes)) if (!(child instanceof HTMLParamElement)) child.remove();
  embedded.set(e, id);
  embeddedById.set(id, e);
  const proxy = object(id);
  const proto = Object.getPrototypeOf(e);
  Object.setPrototypeOf(e, new Proxy(proto, {
    get(t, name, receiver) { return (typeof name !== 'string' || name in t) ? Reflect.get(t, name, receiver) : proxy[name]; },
    set(t, name, value, receiver) { if (typeof name !== 'string' || name in t) return Reflect.set(t, name, value, receiver); proxy[name] = value; return true; },
  }));
  const placed = {rect: box(e)};
  const follow = () => {
    const r = box(e);
    if (r.left === placed.rect.left && r.top === placed.rect.top && r.right === placed.rect.right && r.bottom === placed.rect.bottom) return;
    placed.rect = r;
    post('place', {obj: id, rect: r});
  };
  let queued = false;
  const later = () => { if (!queued) { queued = true; requestAnimationFrame(() => { queued = false; follow(); }); } };
  addEventListener('scroll', later, true);
  addEventListener('resize', later);
  new ResizeObserver(later).observe(e);
}
function embedAll(root) { for (const e of root.querySelectorAll('object[classid]')) embed(e); }
function watch() {
  embedAll(document);
  new MutationObserver(list => {
    for (const change of list) for (const n of change.addedNodes)
      if (n.nodeType === 1) { if (n.matches('object[classid]')) embed(n); else embedAll(n); }
  }).observe(document, {childList: true, subtree: true});
}
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch); else watch();

// Size requests of the top document go to the host, which owns the window; a frame's resize nothing.
if (window === top) {
  const size = (width, height) => { call('resize', {width: Math.trunc(width), height: Math.trunc(height)}); };
  Object.defineProperty(window, 'resizeTo', {value: (width, height) => size(width, height)});
  Object.defineProperty(window, 'resizeBy', {value: (dx, dy) => size(innerWidth + Number(dx), innerHeight + Number(dy))});
}

// New windows are the host's to give: the page never gets one of its own in this browser (where
// nobody would see it). window.open, and a link aimed at a window that no frame of the page is
// named, hand the address to the host instead, which may open it elsewhere; window.open then
// answers null, as for a window a browser refused. A click the page cancels itself goes nowhere,
// so the decision waits until the page's own handlers have run.
const URLOf = URL, closestOf = Element.prototype.closest;
function hasFrame(w, name) {
  try { if (w.frames[name]) return true; } catch (e) {}
  for (let i = 0; i < w.frames.length; i++) if (hasFrame(w.frames[i], name)) return true;
  return false;
}
function opensWindow(name) {
  const n = name == null ? '' : String(name);
  if (n === '' || /^_(self|parent|top)$/i.test(n)) return false;
  return /^_blank$/i.test(n) || !hasFrame(top, n);
}
const tellOpen = window.__zuntOpen;
delete window.__zuntOpen;
function newWindow(url) {
  let address;
  try { address = new URLOf(url == null || url === '' ? 'about:blank' : String(url), document.baseURI).href; } catch (e) { return; }
  try { if (tellOpen) tellOpen(address); } catch (e) {}
}
const nativeOpen = window.open;
Object.defineProperty(window, 'open', {value: function (url, name, features) {
  // Without a name, or with an empty one, window.open means a new window.
  if (!opensWindow(name == null || name === '' ? '_blank' : name)) return nativeOpen.call(window, url, name, features);
  newWindow(url);
  return null;
}});
function baseTarget() { const b = document.querySelector('base[target]'); return b ? b.target : ''; }
function afterPage(event, go) {
  // Added now, run last: at the window, once the event has come back up through the page.
  addEventListener(event.type, e => { if (e === event && !e.defaultPrevented) { e.preventDefault(); go(); } }, {once: true});
}
addEventListener('click', e => {
  const start = e.composedPath()[0];
  const element = start instanceof Element ? start : start && start.parentElement;
  const link = element ? closestOf.call(element, 'a[href], area[href]') : null;
  if (link && opensWindow(link.target || baseTarget())) afterPage(e, () => newWindow(link.href));
}, true);
// A form aimed at a new window goes nowhere: the host takes addresses, and a form's values would
// have to be encoded as the document's own encoding does, which only its submission knows.
function formTarget(form, submitter) {
  return (submitter && submitter.hasAttribute('formtarget') ? submitter.formTarget : form.target) || baseTarget();
}
addEventListener('submit', e => { if (opensWindow(formTarget(e.target, e.submitter))) e.preventDefault(); }, true);
const submit = HTMLFormElement.prototype.submit;
Object.defineProperty(HTMLFormElement.prototype, 'submit', {value: function () {
  if (!opensWindow(formTarget(this, null))) submit.call(this);
}, configurable: true, writable: true});

const close = window.close.bind(window);
Object.defineProperty(window, 'close', {value: () => { try { call('close', {returnValue: enc(window.returnValue)}); } catch (e) { close(); } }});

function rect(r) { return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; }
function el(id) { const e = deref(id); if (!e) throw new Error('gone'); return e; }
// The markup of a range, made and serialised in a document of its own that has no window: it runs
// no script and fetches nothing. Clones made in the page's document would fetch their pictures
// again and run their onload and onerror handlers, and the page would learn it was clipped. What
// the range covers is copied there (the nodes on the ways down to its two ends, each alone, and
// whole the nodes between them), so that the copy costs what is selected, not the page; the same
// range is then taken over the copy.
const createDocument = DOMImplementation.prototype.createHTMLDocument, importNode = Document.prototype.importNode;
const indexOf = Array.prototype.indexOf;
function isText(n) { return n.nodeType === 3 || n.nodeType === 4 || n.nodeType === 7 || n.nodeType === 8; }
function wayDown(node, root) {
  const way = [];
  for (let n = node; n !== root; n = n.parentNode) way.push(n);
  way.push(root);
  return way.reverse();
}
function markup(range) {
  const inert = createDocument.call(document.implementation, '');
  const root = range.commonAncestorContainer;
  const first = range.startContainer, last = range.endContainer;
  const toFirst = wayDown(first, root), toLast = wayDown(last, root);
  let start = null, end = null;
  // A copy of n, which lies on the way to the range's start (from) or its end (to) or both, at
  // this depth, holding what of n the range covers.
  function part(n, depth, from, to) {
    // A shadow root cannot be imported itself; its children can, into a fragment of the copy.
    const copy = n.nodeType === 11 ? inert.createDocumentFragment() : importNode.call(inert, n, false);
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
      copy.appendChild(a || b ? part(child, depth + 1, a, b) : importNode.call(inert, child, true));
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
    offset = indexOf.call(node.childNodes, host) + (after ? 1 : 0);
  }
  return [node, offset];
}
const ops = {
  doc() { return {title: document.title, url: location.href, root: ref(document.documentElement || document), body: document.body ? ref(document.body) : 0}; },
  at(x, y) { const e = document.elementFromPoint(x, y); return e ? ref(e) : 0; },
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
  clearHandlers,
  fire(event) { return fireEvent(event.obj, event.name, event.args); },
};
Object.defineProperty(window, '__zunt', {value: Object.freeze({ops, ref, deref, answer: takeAnswer, busy: () => waiting !== 0})});
})();
