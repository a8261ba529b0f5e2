// What the web engine serves beside modules' resources: the web player that stands in for the
// Flash player (its script and engine, from the folder the build installs it into), and the local
// files that module pages name by Windows path, as pages of the old browser could.
//
// Local files go only to pages of modules' resources (res://), and only pictures and movies, as
// their first bytes say: no page from the web reads the member's files through this folder.

#include <platform/web/PageScript.h>
#include <platform/web/PageSession.h>

#include <platform/kernel/Path.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace win::web {

namespace {

// Files beyond this are neither pictures nor movies of ours.
constexpr long kMaxLocalFileBytes = 64L << 20;
constexpr long kMaxPlayerFileBytes = 64L << 20;

const char kScript[] = R"JS((() => {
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
})();)JS";

std::string Decoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool ReadFile(const std::string& path, long limit, std::string& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && size <= limit && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    return ok;
}

// The picture or movie type of the bytes; nullptr for anything else.
const char* LocalContentType(const std::string& bytes)
{
    auto starts = [&](const char* magic, std::size_t n) { return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0; };
    if (starts("\xFF\xD8", 2))
        return "image/jpeg";
    if (starts("GIF8", 4))
        return "image/gif";
    if (starts("\x89PNG", 4))
        return "image/png";
    if (starts("BM", 2))
        return "image/bmp";
    if (starts("FWS", 3) || starts("CWS", 3) || starts("ZWS", 3))
        return "application/x-shockwave-flash";
    return nullptr;
}

std::string PlayerType(const std::string& name)
{
    auto ends = [&](const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
    };
    if (ends(".wasm"))
        return "application/wasm";
    if (ends(".js"))
        return "text/javascript";
    return "application/octet-stream";
}

// ZUNT_WEB_PLAYER, or the folder the build installs the player into, beside this library's
// folder.
std::string PlayerFolder()
{
    if (const char* folder = std::getenv("ZUNT_WEB_PLAYER"); folder && *folder)
        return folder;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&PlayerFolder), &info) || !info.dli_fname)
        return {};
    std::string library = info.dli_fname;
    const std::size_t slash = library.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : library.substr(0, slash);
    return dir + "/../ruffle/node_modules/@ruffle-rs/ruffle";
}

} // namespace

const std::string& FlashObjectScript()
{
    static const std::string script = kScript;
    return script;
}

void PageSession::OnPlayerFileRequest(const std::string& request, const std::string& name)
{
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
    const std::string folder = PlayerFolder();
    std::string bytes;
    if (!plain || folder.empty() || !ReadFile(folder + "/" + name, kMaxPlayerFileBytes, bytes)) {
        Fulfill(request, 404, "Not found.", "text/plain");
        return;
    }
    Fulfill(request, 200, bytes, PlayerType(name));
}

void PageSession::OnLocalFileRequest(const std::string& request, const std::string& path, const std::string& frame)
{
    auto found = frames_.find(frame);
    const bool module_page = found != frames_.end() && found->second.url.rfind("res://", 0) == 0;
    const auto file = module_page ? ToLinuxPath(Decoded(path)) : std::nullopt;
    std::string bytes;
    const char* type = nullptr;
    if (file && ReadFile(*file, kMaxLocalFileBytes, bytes))
        type = LocalContentType(bytes);
    if (!type) {
        Fulfill(request, 404, "Not found.", "text/plain");
        return;
    }
    Fulfill(request, 200, bytes, type);
}

} // namespace win::web
