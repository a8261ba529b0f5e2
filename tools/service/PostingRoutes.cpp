// The service's pages that the notifier's HTML dialogs show: the posting forms, the blog form,
// the box selector and the box-creation form, the comment list, the notice board and the pages
// that confirm a stored post. Each form calls window.external.Init once it can take the
// notifier's script calls, and defines the functions those calls name. What a form posts is
// stored and kept in the record ("posts", "blog_posts", "boxes_made") for the control interface,
// and what a posting form shows once a clip is in it ("shown").
//
// Every text of the service's data is put into the pages as text (textContent, option labels);
// the clipped markup is shown rebuilt from an allow-list in a shadow tree, where none of its
// script runs and its styles stay.

#include <tools/service/ServiceCore.h>

#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace service {

namespace {

// Every HTML page here is sent with this type, since the markup holds UTF-8 text.
constexpr char kUtf8Html[] = "text/html; charset=utf-8";

// Boxes from the options are numbered from 1 in order, and boxes made through the form are
// numbered from next_box.
struct Box {
    long id;
    std::string name;
};

// Held as shared_ptr<const>, so a route can render a post after releasing the state's lock.
struct StoredPost {
    nlohmann::json fields; // as the form sent them
    // The clip's pictures as they were when the post was stored: the notifier removes the files
    // from the member's temporary folder once it is.
    std::vector<std::pair<std::string, std::string>> pictures; // path as sent, JPEG bytes
};

// A single instance is shared by every posting route through the shared_ptr captured in each
// lambda. lock guards the boxes, the posts and both counters. next_box starts at 101, so boxes
// made here get different ids from configured boxes while there are fewer than 100 of those.
struct PostingState {
    std::mutex lock;
    std::vector<Box> boxes;
    std::map<long, std::shared_ptr<const StoredPost>> posts;
    long next_box = 101;
    long next_post = 1;
};

// A script literal of any text: JSON's string form, with "<" escaped so that no "</script"
// can end the block.
std::string ScriptText(const std::string& text)
{
    const std::string out = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string safe;
    for (char c : out)
        safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
    return safe;
}

const char* kStyle =
    "body{margin:0;font-family:'NanumGothic',sans-serif;font-size:13px;color:#1e2b3c;background:#f4f8fd}"
    "header{background:linear-gradient(#4f8fd8,#2f6bb8);color:#fff;padding:10px 16px;font-size:15px;font-weight:bold}"
    "main{padding:12px 16px}label{display:block;margin:8px 0 3px;color:#3a5478;font-weight:bold}"
    "input[type=text],select,textarea{width:100%;box-sizing:border-box;border:1px solid #b9cbe4;border-radius:4px;"
    "padding:5px;font-family:inherit;font-size:13px;background:#fff}"
    ".row{display:flex;gap:6px;align-items:center}.row select{flex:1}"
    "button{background:#2f6bb8;color:#fff;border:0;border-radius:4px;padding:6px 14px;font-family:inherit;"
    "font-size:13px;cursor:pointer}button.plain{background:#dfe8f5;color:#2f4f78}"
    ".preview{width:100%;height:300px;box-sizing:border-box;border:1px solid #c9d8ec;border-radius:4px;background:#fff}"
    ".source{color:#5b6f8c;font-size:12px;margin:6px 0;word-break:break-all}.files{color:#5b6f8c;font-size:12px}"
    ".buttons{margin-top:12px;text-align:right}.item{padding:7px 10px;border-bottom:1px solid #e1e9f5;cursor:pointer}"
    ".item:hover{background:#e8f0fb}a{color:#2f6bb8}";

// The title is inserted without escaping. Each caller here passes a fixed heading or text already
// escaped by HtmlText.
std::string PageHead(const std::string& title)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title><style>" + kStyle +
           "</style></head><body>";
}

// Built from the Host header, so the address uses whatever host and port the client reached the
// service on.
std::string Origin(const httplib::Request& req)
{
    return "http://" + req.get_header_value("Host");
}

// Emits a script statement declaring boxes as [id, name] pairs. Boxes 1 "a" and 2 "b" give var
// boxes = [[1,"a"],[2,"b"],]; and JavaScript ignores the trailing comma.
std::string BoxOptions(PostingState& state)
{
    std::lock_guard<std::mutex> hold(state.lock);
    std::string out = "var boxes = [";
    for (const Box& box : state.boxes)
        out += "[" + std::to_string(box.id) + "," + ScriptText(box.name) + "],";
    return out + "];";
}

// Shared by the posting form and the stored-post page. PostPage declares clipPicture again later
// in the same script block, and since the later function declaration wins, pictures there are
// fetched from the stored post.
const char* kPreviewScript = R"JS(
function $(id) { return document.getElementById(id); }
// The clipped markup is rebuilt into the preview's shadow tree from an allow-list: no element
// or attribute that can run script, load a frame or post a form survives, and the clip's styles
// stay inside the tree. One tree for the page's life: a new frame per scrap would cost a
// document each time.
var keptTags = /^(A|ABBR|B|BIG|BLOCKQUOTE|BR|CAPTION|CENTER|CITE|CODE|COL|COLGROUP|DD|DEL|DFN|DIV|DL|DT|EM|FONT|H[1-6]|HR|I|IMG|INS|KBD|LI|MARK|OL|P|PRE|Q|S|SAMP|SMALL|SPAN|STRIKE|STRONG|SUB|SUP|TABLE|TBODY|TD|TFOOT|TH|THEAD|TR|TT|U|UL|VAR)$/;
var droppedTags = /^(SCRIPT|STYLE|IFRAME|FRAME|FRAMESET|OBJECT|EMBED|APPLET|FORM|INPUT|TEXTAREA|SELECT|BUTTON|META|LINK|BASE|TEMPLATE|NOSCRIPT|SVG|MATH|TITLE|HEAD)$/;
var keptAttributes = /^(align|alt|bgcolor|border|cellpadding|cellspacing|class|color|colspan|face|height|href|rowspan|size|src|style|title|valign|width)$/;
// The clip's own pictures wait in the member's temporary folder until the post is stored.
function clipPicture(file) {
  return '/boxitem/clip.do?file=' + encodeURIComponent(file.replace(/^file:\/\/\//i, ''));
}
function copyClean(from, into) {
  for (var node = from.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === 3) { into.appendChild(document.createTextNode(node.data)); continue; }
    if (node.nodeType !== 1 || droppedTags.test(node.tagName)) continue;
    if (!keptTags.test(node.tagName)) { copyClean(node, into); continue; }
    var copy = document.createElement(node.tagName);
    for (var i = 0; i < node.attributes.length; i++) {
      var name = node.attributes[i].name.toLowerCase(), value = node.attributes[i].value;
      if (!keptAttributes.test(name)) continue;
      if (name === 'src' && node.tagName === 'IMG' && /^file:\/\/\//i.test(value)) value = clipPicture(value);
      else if ((name === 'href' || name === 'src') && !/^\s*https?:/i.test(value)) continue;
      copy.setAttribute(name, value);
    }
    copyClean(node, copy);
    into.appendChild(copy);
  }
}
function previewTree() {
  var host = $('preview');
  if (!host.shadowRoot) {
    host.attachShadow({mode: 'open'});
    // A link in the preview must not take the form away.
    host.addEventListener('click', function (e) { e.preventDefault(); });
  }
  return host.shadowRoot;
}
function showPreview(style, body) {
  var tree = previewTree();
  var sheet = document.createElement('style');
  sheet.textContent = ':host{display:block;overflow:auto;font-family:NanumGothic,sans-serif;padding:8px}img{max-width:100%}' + style;
  var view = document.createElement('div');
  copyClean(body, view);
  tree.replaceChildren(sheet, view);
}
)JS";

// The scrap calls the band builds, and the calls the notifier makes itself.
const char* kPostingScript = R"JS(
function addOption(n, name) {
  var select = $('boxID');
  for (var i = 0; i < select.options.length; i++)
    if (select.options[i].value == String(n)) { select.selectedIndex = i; return; }
  var option = document.createElement('option');
  option.value = String(n); option.textContent = name;
  select.appendChild(option); select.value = String(n);
}
function showSource(address, title) {
  $('address').value = address; $('source').textContent = address;
  if (!$('title').value) $('title').value = title;
}
function showMarkup(style, markup) {
  $('style').value = style; $('content').value = markup;
  showPreview(style, new DOMParser().parseFromString(markup, 'text/html').body);
}
function showFiles(files) {
  $('files').value = files;
  $('filelist').textContent = files ? '그림: ' + files.split('|').join(', ') : '';
}
// What the form shows, read from its document once the clip has been drawn, goes to the service:
// a walk through the system knows from it that the form took its clip, not only that it opened.
// Pictures are waited for: the report counts those that came up.
function reportShown() {
  requestAnimationFrame(function () { requestAnimationFrame(function () {
    var images = previewTree().querySelectorAll('img'), pending = 0;
    function send() {
      var text = '', pictures = 0;
      previewTree().childNodes.forEach(function (node) { if (node.tagName !== 'STYLE') text += node.textContent; });
      images.forEach(function (image) { if (image.complete && image.naturalWidth > 0) pictures++; });
      var shown = {form: document.title, scrap: $('scrap').value, title: $('title').value,
                   address: $('address').value, files: $('files').value, text: text, pictures: pictures,
                   fileList: $('filelist').textContent};
      fetch('/boxitem/shown.do', {method: 'POST', body: JSON.stringify(shown),
                                  headers: {'Content-Type': 'application/json'}}).catch(function () {});
    }
    function loaded() { if (--pending === 0) send(); }
    images.forEach(function (image) {
      if (image.complete) return;
      pending++;
      image.addEventListener('load', loaded);
      image.addEventListener('error', loaded);
    });
    if (!pending) send();
  }); });
}
function AddStyledContent(style, markup, address, title, unused, kind, files) {
  $('scrap').value = 'styled'; showMarkup(style, markup); showSource(address, title); showFiles(files);
  reportShown();
}
function AddScrappedPhoto(file, address, title) {
  $('scrap').value = 'photo'; showFiles(file); showSource(address, title);
  $('style').value = ''; $('content').value = '';
  var body = document.createElement('div'), picture = document.createElement('img');
  picture.setAttribute('src', 'file:///' + file); picture.setAttribute('alt', title);
  body.appendChild(picture);
  showPreview('', body);
  reportShown();
}
function AddScrappedUrl(address, title) {
  $('scrap').value = 'url'; showSource(address, title);
  $('content').value = address;
  var body = document.createElement('div'), link = document.createElement('a');
  link.href = address; link.textContent = title || address; body.appendChild(link);
  showPreview('', body);
  reportShown();
}
function AddBoxList(n, name) { addOption(n, name); }
function SetZuntInfo(n, m, name) { addOption(n, name); }
function openBoxes() { window.external.OpenPopupWindow(String(zuntID), 'boxID'); }
function closeForm() { window.external.CloseWindow(); }
window.onload = function () {
  for (var i = 0; i < boxes.length; i++) addOption(boxes[i][0], boxes[i][1]);
  $('boxID').selectedIndex = 0;
  window.external.Init();
};
)JS";

// Hidden inputs start empty. The notifier's Add* calls fill them from kPostingScript, and the
// submit posts everything to Store. zunt_id enters the script through ScriptText, and the box list
// through BoxOptions under the state's lock.
std::string PostingForm(const std::string& action, const std::string& zunt_id, PostingState& state)
{
    // Only the action "createZSScrapForm" gets the scrap heading; any other action gets the
    // writing heading.
    const bool scrap = action == "createZSScrapForm";
    const std::string heading = scrap ? "내 준트에 담기" : "글 쓰기";
    return PageHead(heading) + "<header>" + heading + "</header><main>" +
           "<form id=form method=post action=\"/boxitem/post.do?action=store\" accept-charset=\"utf-8\">"
           "<input type=hidden name=form value=\"" + action + "\"><input type=hidden id=scrap name=scrap>"
           "<input type=hidden id=style name=style><input type=hidden id=address name=address>"
           "<input type=hidden id=files name=files><textarea id=content name=content hidden></textarea>"
           "<label>준트</label><div class=row><select id=boxID name=boxID></select>"
           "<button type=button class=plain onclick=\"openBoxes()\">준트 추가하기</button>"
           "<button type=button class=plain onclick=\"window.external.OpenJoinForm()\">준트 만들기</button></div>"
           "<label>제목</label><input type=text id=title name=title>"
           "<label>담은 내용</label><div id=preview class=preview></div>"
           "<div id=source class=source></div><div id=filelist class=files></div>"
           "<label>메모</label><input type=text id=memo name=memo>"
           "<div class=buttons><button type=submit id=store>담기</button> "
           "<button type=button class=plain onclick=\"closeForm()\">닫기</button></div></form></main>"
           "<script>var zuntID = " + ScriptText(zunt_id) + "; " + BoxOptions(state) + kPreviewScript + kPostingScript +
           "</script></body></html>";
}

// The notifier fills the address field through SetRssUrl after Init, and the form posts to the
// blog store route.
std::string BlogForm()
{
    return PageHead("블로그 담기") +
           "<header>블로그 담기</header><main><form method=post action=\"/boxitem/rss.do?action=store\" "
           "accept-charset=\"utf-8\"><label>블로그 주소</label><input type=text id=rssUrl name=rssUrl>"
           "<div class=buttons><button type=submit id=store>담기</button> <button type=button class=plain "
           "onclick=\"window.external.CloseWindow()\">닫기</button></div></form></main><script>"
           "function SetRssUrl(address) { document.getElementById('rssUrl').value = address; }"
           "window.onload = function () { window.external.Init(); };</script></body></html>";
}

// Each name becomes an item's textContent. A click hands the box id and name back to the notifier
// through AddBoxItem.
std::string BoxSelector(PostingState& state)
{
    return PageHead("준트 추가하기") + "<header>준트 추가하기</header><main id=list></main><script>" +
           BoxOptions(state) +
           "var list = document.getElementById('list');"
           "boxes.forEach(function (box) { var item = document.createElement('div'); item.className = 'item';"
           "item.textContent = box[1]; item.onclick = function () { window.external.AddBoxItem(box[0], box[1]); };"
           "list.appendChild(item); });</script></body></html>";
}

// Has no script; its post goes to MakeBox.
std::string CreateBoxForm()
{
    return PageHead("준트 만들기") +
           "<header>준트 만들기</header><main><form method=post action=\"/myzunt/myzunt.do?action=join\" "
           "accept-charset=\"utf-8\"><label>새 준트 이름</label><input type=text id=name name=name>"
           "<div class=buttons><button type=submit id=make>만들기</button></div></form></main></body></html>";
}

// A clip's picture as the member will store it. The band leaves it in the member's temporary
// folder, named "img....jpg"; nothing else of the member's files is handed out, whatever path a
// page asks for, and only a JPEG.
bool ClipPicture(const std::string& windows_path, std::string* bytes)
{
    char temp[win::MAX_PATH] = {};
    // A length of zero means the call failed, and a length at least the buffer size means the path
    // did not fit.
    const win::DWORD length = win::GetTempPath(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp)
        return false;
    std::string folder(temp, length), path = windows_path;
    // Both texts are lowercased and their slashes become backslashes, so "C:/Temp/IMG1.JPG"
    // matches a temp folder "c:\temp\".
    for (std::string* text : {&folder, &path})
        for (char& c : *text)
            c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "img" and ".jpg" together take seven characters, so the name must be longer than that:
    // "img.jpg" alone is rejected.
    if (path.size() <= folder.size() + 7 || path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string name = path.substr(folder.size());
    // Allowing only lowercase letters, digits and dots rules out any subfolder, since no backslash
    // can pass, and the ".." check rules out stepping upward.
    if (name.compare(0, 3, "img") != 0 || name.compare(name.size() - 4, 4, ".jpg") != 0 ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.") != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    // The original path, not the lowered copy, is mapped to a local file; if it cannot be mapped,
    // nothing is served.
    const std::optional<std::string> file = win::ToLinuxPath(windows_path);
    if (!file)
        return false;
    // A missing or unreadable file leaves the bytes empty, and the size check below then rejects
    // it.
    std::ifstream in(*file, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Accepts the file only if it has more than three bytes and starts with the three bytes every
    // JPEG file starts with.
    return bytes->size() > 3 && bytes->compare(0, 3, "\xff\xd8\xff") == 0;
}

void Store(PostingState& state, ServiceRecord& record, const httplib::Request& req, httplib::Response& res)
{
    long id;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        // The id is taken under the lock, and the lock is released while the post and pictures are
        // gathered, so ids stay unique even when stores overlap.
        id = state.next_post++;
    }
    nlohmann::json post = {{"id", id}};
    for (const char* field : {"form", "scrap", "boxID", "title", "style", "content", "address", "files", "memo"})
        post[field] = req.get_param_value(field);
    auto stored = std::make_shared<StoredPost>();
    stored->fields = post;
    const std::string files = req.get_param_value("files");
    // Splits on '|'. The loop runs while at <= size, so the segment after the last '|' is reached,
    // and empty segments are skipped. "a|b" yields "a" and then "b".
    for (std::size_t at = 0; at <= files.size();) {
        const std::size_t end = std::min(files.find('|', at), files.size());
        std::string bytes;
        // Paths that ClipPicture refuses are left out of the stored pictures but stay in the
        // "files" field.
        if (end > at && ClipPicture(files.substr(at, end - at), &bytes))
            stored->pictures.emplace_back(files.substr(at, end - at), std::move(bytes));
        at = end + 1;
    }
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.posts[id] = std::move(stored);
    }
    record.Add("posts", post);
    // The redirect target answers with the view address of the new post.
    res.set_redirect("/boxitem/board/postDone.vm?postID=" + std::to_string(id));
}

std::shared_ptr<const StoredPost> FindPost(PostingState& state, const std::string& id_text)
{
    // Text that is not a number gives 0, and no post has id 0 because next_post starts at 1.
    const long id = std::atol(id_text.c_str());
    std::lock_guard<std::mutex> hold(state.lock);
    const auto found = state.posts.find(id);
    // Returns a copy of the shared pointer, so the post stays usable after the lock is released.
    return found == state.posts.end() ? nullptr : found->second;
}

std::string BoxName(PostingState& state, const std::string& id_text)
{
    const long id = std::atol(id_text.c_str());
    std::lock_guard<std::mutex> hold(state.lock);
    for (const Box& box : state.boxes)
        if (box.id == id)
            return box.name;
    // An unknown id gives an empty name, and the page then shows no box.
    return {};
}

// Escapes only the four characters listed; single quotes pass unchanged.
std::string HtmlText(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : c == '"' ? "&quot;" : std::string(1, c);
    return out;
}

// A stored post as the member finds it on the service: its title, box, what was clipped (the
// markup rebuilt as the posting form shows it, the pictures kept with the post, the address) and
// the memo. Every text goes in as text.
std::string PostPage(PostingState& state, const StoredPost& post)
{
    const nlohmann::json& f = post.fields;
    const std::string id = std::to_string(f.value("id", 0L));
    // An empty title falls back to a heading built from the post id.
    const std::string title = f.value("title", "").empty() ? "담은 글 " + id : f.value("title", "");
    // The view adds the box name and the picture paths, never the picture bytes; the page fetches
    // those through the picture route.
    nlohmann::json view = f;
    view["box"] = BoxName(state, f.value("boxID", ""));
    view["pictures"] = nlohmann::json::array();
    for (const auto& picture : post.pictures)
        view["pictures"].push_back(picture.first);
    return PageHead(HtmlText(title) + " - 내 준트") +
           "<header>준트</header><main><h2 id=heading style=\"margin:4px 0 6px;font-size:18px\"></h2>"
           "<div id=meta class=source></div><div id=preview class=preview style=\"height:auto;min-height:120px\"></div>"
           "<div id=source class=source></div><div id=memo></div></main><script>"
           "var post = " + ScriptText(view.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) + ";" +
           kPreviewScript + R"JS(
post = JSON.parse(post);
// The clip's pictures come with the post now, not from the member's folder.
function clipPicture(file) {
  return '/boxitem/picture.do?postID=' + post.id + '&file=' + encodeURIComponent(file.replace(/^file:\/\/\//i, ''));
}
var kinds = {styled: '고른 내용', photo: '그림', url: '주소'};
$('heading').textContent = post.title || ('담은 글 ' + post.id);
$('meta').textContent = (post.box ? '준트: ' + post.box + ' · ' : '') + (kinds[post.scrap] || '글');
var body = document.createElement('div');
if (post.scrap === 'styled') {
  body = new DOMParser().parseFromString(post.content, 'text/html').body;
} else if (post.scrap === 'photo') {
  post.pictures.forEach(function (file) {
    var picture = document.createElement('img'); picture.setAttribute('src', 'file:///' + file);
    picture.setAttribute('alt', post.title); body.appendChild(picture);
  });
} else if (post.address) {
  var link = document.createElement('a'); link.href = post.address;
  link.textContent = post.title || post.address; body.appendChild(link);
}
showPreview(post.style || '', body);
if (post.address) {
  var from = document.createElement('a'); from.href = post.address; from.textContent = post.address;
  $('source').append('출처: ', from);
}
if (post.memo) $('memo').textContent = '메모: ' + post.memo;
</script></body></html>)JS";
}

// Any name is accepted, even an empty one. The reply calls SetZuntInfo so the notifier adds the
// new box, with the name passed through ScriptText.
void MakeBox(PostingState& state, ServiceRecord& record, const httplib::Request& req, httplib::Response& res)
{
    const std::string name = req.get_param_value("name");
    long id;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        id = state.next_box++;
        // The new box is appended under the lock, so forms and selectors built afterwards list it.
        state.boxes.push_back({id, name});
    }
    record.Add("boxes_made", {{"id", id}, {"name", name}});
    res.set_content(PageHead("준트 만들기") + "<header>준트 만들기</header><main>새 준트를 만들었습니다.</main>"
                        "<script>window.external.SetZuntInfo(" + std::to_string(id) + ", 0, " + ScriptText(name) +
                        ");</script></body></html>",
                    kUtf8Html);
}

} // namespace

void RegisterPostingRoutes(httplib::Server& server, const ServiceOptions& options, ServiceRecord& record)
{
    // The state is captured by value as a shared_ptr in each lambda, so it lives as long as the
    // handlers do. The record is captured by reference and must outlive the server.
    auto state = std::make_shared<PostingState>();
    // The ids run 1, 2, … in the same order that NotiServer numbers the box tree, so both sides
    // name a box by the same number.
    long id = 1;
    for (const std::string& name : BoxNames(options))
        state->boxes.push_back({id++, name});

    server.Get("/boxitem/post.do", [state](const httplib::Request& req, httplib::Response& res) {
        // The action and _zuntID query parameters choose the heading and the script's zuntID.
        // Missing parameters are empty.
        res.set_content(PostingForm(req.get_param_value("action"), req.get_param_value("_zuntID"), *state), kUtf8Html);
    });
    server.Get("/boxitem/clip.do", [](const httplib::Request& req, httplib::Response& res) {
        std::string bytes;
        // Anything ClipPicture refuses, whether the path, the name or the contents, gets a 404.
        if (ClipPicture(req.get_param_value("file"), &bytes))
            res.set_content(bytes, "image/jpeg");
        else
            res.status = 404;
    });
    server.Post("/boxitem/post.do", [state, &record](const httplib::Request& req, httplib::Response& res) {
        Store(*state, record, req, res);
    });
    // A posting form's report of the clip it shows, kept as "shown".
    server.Post("/boxitem/shown.do", [&record](const httplib::Request& req, httplib::Response& res) {
        // A body that is not a JSON object gets 400. Every expected field is kept only if it is a
        // string and is otherwise stored as empty, and pictures falls back to 0 unless it is an
        // integer.
        nlohmann::json shown = nlohmann::json::parse(req.body, nullptr, false);
        if (!shown.is_object()) {
            res.status = 400;
            return;
        }
        nlohmann::json entry = nlohmann::json::object();
        for (const char* field : {"form", "scrap", "title", "address", "files", "text", "fileList"}) {
            const auto it = shown.find(field);
            entry[field] = it != shown.end() && it->is_string() ? it->get<std::string>() : std::string();
        }
        const auto pictures = shown.find("pictures");
        entry["pictures"] = pictures != shown.end() && pictures->is_number_integer() ? pictures->get<int>() : 0;
        record.Add("shown", entry);
        // 204 because the form only fires the report and never reads a reply.
        res.status = 204;
    });
    // The body is the address of the stored post: the notifier opens it when the member asks.
    server.Get("/boxitem/board/postDone.vm", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(Origin(req) + "/boxitem/view.do?postID=" + req.get_param_value("postID") + "\n", kUtf8Html);
    });
    server.Get("/boxitem/view.do", [state](const httplib::Request& req, httplib::Response& res) {
        if (auto post = FindPost(*state, req.get_param_value("postID")))
            res.set_content(PostPage(*state, *post), kUtf8Html);
        else
            res.status = 404;
    });
    server.Get("/boxitem/picture.do", [state](const httplib::Request& req, httplib::Response& res) {
        // The status starts at 404 and becomes 200 only when a stored picture matches.
        res.status = 404;
        // The markup names a picture as an address, the form's list as a path.
        const auto same = [](std::string a, std::string b) {
            // Both sides are lowercased and their slashes turned to backslashes, so
            // "C:/Temp/img1.jpg" matches "c:\temp\img1.jpg".
            for (std::string* text : {&a, &b})
                for (char& c : *text)
                    c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return a == b;
        };
        if (auto post = FindPost(*state, req.get_param_value("postID")))
            for (const auto& [file, bytes] : post->pictures)
                if (same(file, req.get_param_value("file"))) {
                    res.status = 200;
                    res.set_content(bytes, "image/jpeg");
                }
    });
    // The notifier asks for the blog form with two slashes before "boxitem".
    server.Get(R"(/+boxitem/rss\.do)", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(BlogForm(), kUtf8Html);
    });
    server.Post("/boxitem/rss.do", [&record](const httplib::Request& req, httplib::Response& res) {
        // The address is recorded exactly as posted.
        record.Add("blog_posts", {{"rssUrl", req.get_param_value("rssUrl")}});
        res.set_redirect("/boxitem/rss/RSSDone.vm");
    });
    server.Get("/boxitem/rss/RSSDone.vm", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(PageHead("블로그 담기") + "<header>블로그 담기</header><main>블로그를 담았습니다."
                            "<div class=buttons><button onclick=\"window.external.CloseWindow()\">닫기</button></div>"
                            "</main></body></html>", kUtf8Html);
    });
    server.Get("/myzunt/box.do", [state](const httplib::Request&, httplib::Response& res) {
        // Built on each request, so boxes made since the last request are listed.
        res.set_content(BoxSelector(*state), kUtf8Html);
    });
    server.Get("/myzunt/myzunt.do", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(CreateBoxForm(), kUtf8Html);
    });
    server.Post("/myzunt/myzunt.do", [state, &record](const httplib::Request& req, httplib::Response& res) {
        MakeBox(*state, record, req, res);
    });
    server.Get("/boxitem/comment.do", [](const httplib::Request&, httplib::Response& res) {
        // Fixed content; nothing in the state or the record affects it.
        res.set_content(PageHead("댓글") + "<main><div class=item>여행 준트: 사진 잘 봤어요!</div>"
                            "<div class=item>요리 준트: 다음 글도 기대할게요.</div></main></body></html>", kUtf8Html);
    });
    server.Get("/jsp/backoffice/snabberNotice.jsp", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(PageHead("공지") + "<main><div class=item><a href=\"/boxitem/jini.do?no=1\">스내버 새 버전 안내"
                            "</a></div><div class=item><a href=\"/index/index.do\">준트 홈</a></div></main></body></html>",
                        kUtf8Html);
    });
}

} // namespace service
