// Added to every document: an object element for the Flash player's class id becomes the web
// player with the object's movie, size and background; local Windows paths in the src of pictures
// and in a movie parameter are served from the resource origin's local-file folder.
(() => {
const FLASH_CLASSID = 'clsid:d27cdb6e-ae6d-11cf-96b8-444553540000';
const BASE = 'https://res.zunt.invalid/';
const LOCAL = /^[A-Za-z]:[\\/]/;
const local = (v) => BASE + '$local/' + encodeURIComponent(v);
let player = null;
const loadPlayer = () => player || (player = new Promise((ok, fail) => {
  window.RufflePlayer = window.RufflePlayer || {};
  window.RufflePlayer.config = {publicPath: BASE + '$player/', polyfills: false, autoplay: 'on',
    unmuteOverlay: 'hidden', splashScreen: false, warnOnUnsupportedContent: false, contextMenu: 'off',
    letterbox: 'off', logLevel: 'error', preferredRenderer: 'webgl'};
  const s = document.createElement('script');
  s.src = BASE + '$player/ruffle.js';
  s.onload = ok;
  s.onerror = fail;
  (document.head || document.documentElement).appendChild(s);
}));
const param = (obj, name) => {
  for (const p of obj.querySelectorAll('param'))
    if ((p.getAttribute('name') || '').toLowerCase() === name) return p.getAttribute('value') || '';
  return '';
};
const replaceObject = (obj) => {
  if (obj.__zuntFlash) return;
  obj.__zuntFlash = true;
  let movie = param(obj, 'movie') || param(obj, 'src') || obj.getAttribute('data') || '';
  if (LOCAL.test(movie)) movie = local(movie);
  const w = obj.getAttribute('width'), h = obj.getAttribute('height');
  const bg = param(obj, 'bgcolor');
  loadPlayer().then(() => {
    const el = window.RufflePlayer.newest().createPlayer();
    if (obj.id) el.id = obj.id;
    el.setAttribute('name', obj.getAttribute('name') || '');
    el.style.display = 'inline-block';
    el.style.verticalAlign = 'middle';
    if (w) el.style.width = /^\d+$/.test(w) ? w + 'px' : w;
    if (h) el.style.height = /^\d+$/.test(h) ? h + 'px' : h;
    obj.replaceWith(el);
    const options = {url: movie, autoplay: 'on', unmuteOverlay: 'hidden', splashScreen: false,
      letterbox: 'off', contextMenu: 'off', preferredRenderer: 'webgl'};
    if (/^#?[0-9a-fA-F]{6}$/.test(bg)) options.backgroundColor = bg[0] === '#' ? bg : '#' + bg;
    if ((param(obj, 'play') || 'true').toLowerCase() === 'false') options.autoplay = 'off';
    el.load(options);
  }).catch(() => {});
};
const visit = (node) => {
  if (node.nodeType !== 1) return;
  const check = (el) => {
    if (el.tagName === 'OBJECT' && (el.getAttribute('classid') || '').toLowerCase() === FLASH_CLASSID)
      replaceObject(el);
    else if (el.tagName === 'IMG' && LOCAL.test(el.getAttribute('src') || ''))
      el.setAttribute('src', local(el.getAttribute('src')));
  };
  check(node);
  for (const el of node.querySelectorAll('object, img')) check(el);
};
new MutationObserver((records) => {
  for (const r of records) {
    if (r.type === 'attributes') visit(r.target);
    for (const n of r.addedNodes) visit(n);
  }
}).observe(document, {childList: true, subtree: true, attributes: true, attributeFilter: ['src', 'classid']});
})();
