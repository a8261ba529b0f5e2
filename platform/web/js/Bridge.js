// The bridge every document of ours runs before its own script: window.external, ActiveXObject
// and window.close as proxies whose calls go to the host and wait for its answer, and the registry
// that names the elements of those calls to the host. The host's own reading of the document is
// not here: it runs in a world the page cannot reach (Reading.js).
//
// Kept in the page under a name no page uses; what the calls need is captured before the page's
// own script runs, so a page that replaces XMLHttpRequest does not change them.
(() => {
if (window.__zunt) return;
const base = 'https://zunt.external.invalid/';
const XHR = XMLHttpRequest, open = XHR.prototype.open, send = XHR.prototype.send;
const parse = JSON.parse, stringify = JSON.stringify;
const byId = new Map(), ids = new WeakMap();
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
// The host's bounds on one call (PageScript.h, written in here as the script is embedded): what
// lies past them fails here, before it is built or sent, as the host would refuse it unread.
const maxCallBytes = 2097152, maxEntries = 10000;
function enc(v) {
  if (v === undefined) return null;
  if (isCollection(v)) {
    if (v.length > maxEntries) throw new Error('Out of memory: the collection has more than ' + maxEntries + ' entries');
    return {$col: Array.from(v, n => enc(n))};
  }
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
// A call is a synchronous request to the reserved address, which the host pauses and answers:
// the page waits in it, running nothing, and the browser holds the member's input and the host's
// scripts until the answer has come.
function call(kind, body) {
  const text = stringify(body);
  // A text of more characters than the bound has more bytes than it, too.
  if (text.length > maxCallBytes) throw new Error('Out of memory: the call carries too much');
  const x = new XHR();
  open.call(x, 'POST', base + kind, false);
  send.call(x, text);
  const status = x.status, answer = x.responseText;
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

// What the host runs of the bridge: the handler writes of a call, and the events of objects.
const ops = {
  clearHandlers,
  fire(event) { return fireEvent(event.obj, event.name, event.args); },
};
Object.defineProperty(window, '__zunt', {value: Object.freeze({ops, ref, deref})});
})();
