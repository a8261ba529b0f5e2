// The page-side bridge's own rules, run under node with a stand-in window: how calls go out and
// come back, what an answer carries into the page, and which <script for> handlers an object's
// events reach. The browser tests cover the same script against Chromium; these name the rule
// that broke.
//
//     node BridgeScriptTests.js <path of Bridge.js>

'use strict';

const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const source = fs.readFileSync(process.argv[2], 'utf8');

// A window for the bridge. `host` answers each request: request(url, body, sync) gives
// {status, text}.
function makePage(host, {objects = [], scripts = []} = {}) {
  const page = {log: [], errors: []};
  const w = {};
  w.window = w;
  w.top = w;
  class Node {}
  class Element extends Node {
    getBoundingClientRect() { return {left: 1, top: 2, right: 3, bottom: 4}; }
  }
  class HTMLCollection {}
  class NodeList {}
  class HTMLAllCollection {}
  class HTMLParamElement {}
  class HTMLFormElement { submit() {} }
  class Document { importNode() {} }
  class DOMImplementation { createHTMLDocument() {} }
  class XMLHttpRequest {
    open(method, url, async) { this.url = url; this.sync = async === false; }
    send(body) {
      const r = host.request(this.url, body, this.sync);
      this.status = r.status;
      this.responseText = r.text;
    }
  }
  class Observer { observe() {} }
  Object.assign(w, {
    Node, Element, HTMLCollection, NodeList, HTMLAllCollection, HTMLParamElement, HTMLFormElement, Document,
    DOMImplementation, XMLHttpRequest, URL,
    MutationObserver: Observer, ResizeObserver: Observer,
    requestAnimationFrame() {}, addEventListener() {}, close() {},
    innerWidth: 800, innerHeight: 600,
    reportError: (e) => page.errors.push(e),
    log: page.log,
  });
  // The bridge starts with the document, as it does in a page: while it is still loading.
  const loaded = [];
  w.document = {
    readyState: 'loading',
    addEventListener(name, fn) { if (name === 'DOMContentLoaded') loaded.push(fn); },
    querySelectorAll(selector) {
      if (selector === 'object[classid]') return objects;
      if (selector === 'script[for][event]') return scripts;
      return [];
    },
  };
  w.__zuntOpen = (address) => page.log.push('open ' + address);
  vm.createContext(w);
  vm.runInContext(source, w);
  w.document.readyState = 'interactive';
  for (const fn of loaded) fn();
  page.window = w;
  return page;
}

// A host that answers each call from a table of kind -> function(body) -> answer.
function hostOf(answers, heard = []) {
  const base = 'https://zunt.external.invalid/';
  return {
    request(url, text) {
      assert.ok(url.startsWith(base), url);
      const kind = url.slice(base.length);
      heard.push(kind);
      const answer = answers[kind];
      if (!answer) return {status: 200, text: JSON.stringify({error: 'no ' + kind})};
      const r = answer(JSON.parse(text));
      return 'status' in r ? r : {status: 200, text: JSON.stringify(r)};
    },
  };
}

const tests = [];
const test = (name, fn) => tests.push({name, fn});

test('the new-window binding is the bridge\'s alone: gone from the window before any page script', () => {
  const {window} = makePage(hostOf({}));
  assert.strictEqual('__zuntOpen' in window, false);
});

test('a name of window.external is read as a property first, and a method is remembered', () => {
  const heard = [];
  const {window} = makePage(hostOf({
    xget: (b) => (b.name === 'Title' ? {value: '준트'} : {method: true}),
    call: (b) => ({value: b.args[0] + 1}),
  }, heard));
  assert.strictEqual(window.external.Title, '준트');
  assert.strictEqual(window.external.Next(1), 2);
  assert.strictEqual(window.external.Next(41), 42);
  assert.deepStrictEqual(heard, ['xget', 'xget', 'call', 'call']);
});

test('a refused call and an answered error throw in the page', () => {
  const cases = [
    {answer: {status: 403, text: 'Access is denied.'}, message: 'Access is denied.'},
    {answer: {status: 403, text: ''}, message: 'Permission denied'},
    {answer: {status: 200, text: JSON.stringify({error: 'Type mismatch'})}, message: 'Type mismatch'},
  ];
  for (const c of cases) {
    const {window} = makePage(hostOf({xget: () => c.answer}));
    assert.throws(() => window.external.Anything, {message: c.message});
  }
});

test('each call is one synchronous request to the reserved address, by kind, with its body', () => {
  const asked = [];
  const host = {
    request(url, body, sync) {
      asked.push([url, JSON.parse(body), sync]);
      return {status: 200, text: JSON.stringify({value: 'answered'})};
    },
  };
  const {window} = makePage(host);
  assert.strictEqual(window.external.Title, 'answered');
  assert.strictEqual(window.external.Title, 'answered');
  assert.deepStrictEqual(asked, [
    ['https://zunt.external.invalid/xget', {name: 'Title'}, true],
    ['https://zunt.external.invalid/xget', {name: 'Title'}, true],
  ]);
});

test('what an answer clears and the events it carries are in place before the call returns', () => {
  let page;
  const element = {onclick: () => {}, onload: () => {}};
  page = makePage(hostOf({
    create: () => ({value: {$obj: 7}}),
    get: () => ({method: true}),
    invoke: () => ({
      value: null,
      clear: [[page.window.__zunt.ref(element), ['onclick', 'onmissing']]],
      events: [{obj: 7, name: 'OnDone', args: [3]}],
    }),
  }));
  const object = new page.window.ActiveXObject('Zunt.Thing');
  object.attachEvent('ondone', (n) => page.log.push('event ' + n));
  object.Start();
  page.log.push('returned');
  assert.deepStrictEqual(page.log, ['event 3', 'returned']);
  assert.strictEqual(element.onclick, null);
  assert.strictEqual(typeof element.onload, 'function');
  assert.strictEqual('onmissing' in element, false);
});

test('an embedded object\'s events reach the <script for> handlers its element names', () => {
  const script = (forName, event, text) => ({
    getAttribute: (name) => (name === 'for' ? forName : event),
    text,
  });
  const cases = [
    // for, event attribute, what the handler sees when OnUploading(name, size) fires
    {for: 'up', event: 'OnUploading(name, size)', heard: ['a.png 3']},
    {for: ' up ', event: ' onuploading ( name , size ) ; ', heard: ['a.png 3']},
    {for: 'up', event: 'OnUploading', heard: ['heard, no names']},
    {for: 'up', event: 'OnUploading(1name)', heard: []},
    {for: 'up', event: 'OnUploading(name); alert(1)', heard: []},
    {for: 'up', event: 'OnUploaded(name, size)', heard: []},
    {for: 'other', event: 'OnUploading(name, size)', heard: []},
  ];
  for (const c of cases) {
    const element = {
      id: 'up', style: {}, childNodes: [],
      getAttribute: (name) => (name === 'classid' ? 'clsid:12345678-1234-1234-1234-123456789abc' : null),
      querySelectorAll: () => [],
      getBoundingClientRect: () => ({left: 0, top: 0, right: 10, bottom: 10}),
    };
    const page = makePage(hostOf({embed: () => ({value: {$obj: 5}})}), {
      objects: [element],
      scripts: [script(c.for, c.event, 'log.push(typeof name === "undefined" ? "heard, no names" : name + " " + size)')],
    });
    page.window.__zunt.ops.fire({obj: 5, name: 'OnUploading', args: ['a.png', 3]});
    assert.deepStrictEqual(page.log, c.heard, JSON.stringify(c));
    assert.deepStrictEqual(page.errors, []);
  }
});

let failed = 0;
for (const {name, fn} of tests) {
  try {
    fn();
    console.log('ok   ' + name);
  } catch (e) {
    failed++;
    console.log('FAIL ' + name + '\n' + (e.stack || e));
  }
}
process.exit(failed ? 1 : 0);
