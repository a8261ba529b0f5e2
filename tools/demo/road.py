#!/usr/bin/env python3
"""Walks the clip road in a running demo session the way a member would, with injected input
only, checks each step's effect at the service stand-in, and writes a report of screenshots.
Started by scripts/demo --headless, with the session's environment (ZUNT_PREFIX, ZUNT_DESKTOP).
Exits 1 when a step fails; the report then says which and why.

With --time-start it only waits for the member to be signed in (through the login panel when
automatic sign-in is not stored yet) and the browser to show its page, and prints how long that
took since the given start."""

import argparse
import glob
import html
import json
import os
import re
import subprocess
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
SAMPLES = os.path.join(TOP, "tools", "service", "samples")
SWF_DUMP = os.path.join(TOP, "QvImgZunt", "swf", "tests", "swf_dump.py")

MEMBER, PASSWORD = "demo", "zunt1234"
ARTICLE_TITLE = "가을 항구 산책"
# The login panel's controls.
LOGIN_ID, LOGIN_PASSWORD, LOGIN_AUTOMATIC, LOGIN_BUTTON = 1121, 1122, 1124, 1125
# Middles of the band's buttons from the toolbar's left edge, as the toolbar lays out their
# pictures and labels in NanumGothic (the picture button's drop-down arrow on its own).
BAND_CONTENT, BAND_PICTURE, BAND_PICTURE_ARROW, BAND_ADDRESS = 88, 142, 180, 278
# The Yes and No buttons of the notifier's skinned message box.
MESSAGE_BOX_YES, MESSAGE_BOX_NO = 1141, 1142
WM_CANCELMODE = 0x1F
# The guest-book notice's packet type (its fields: guestbook_notice).
GUESTBOOK_PACKET = 7
# Answered by a browser's page window: the frames it painted of its document as it now is, since
# the document first painted its content and its title last changed (0: not painted yet).
FRAMES_SHOWN = "ZuntWebFramesShown"


def guestbook_notice(entry, writer_id, writer, text):
    """The fields of a guest-book notice (packet type 7) as the service sends it: the entry's
    number, the writer's ID, the box (0: the member's own page, which the notice opens), the
    writer's name, the time it was written (the notifier skips it), what was written, and the tag
    the billboard shows beside the name (the writer's ID). No field is empty: the packet's reader
    takes a run of line feeds as one."""
    return [str(entry), writer_id, "0", writer, time.strftime("%Y-%m-%d %H:%M"), text, writer_id]


class StepFailed(Exception):
    pass


class Road:
    def __init__(self, args):
        self.bin = args.bin
        self.host = args.host
        self.control = args.control
        self.prefix = args.prefix
        self.report = args.report
        self.steps = []  # (title, what the member sees, picture files, error or None)
        os.makedirs(self.report, exist_ok=True)
        # A report shows this walk only: the pictures an earlier walk wrote go, nothing else.
        for pattern in ("[0-9][0-9]-*.png", "failed-*.png"):
            for old in glob.glob(os.path.join(self.report, pattern)):
                os.remove(old)

    # --- the session, through the desktop tool ---
    def desktop(self, *args, check=True):
        done = subprocess.run([os.path.join(self.bin, "desktop"), *map(str, args)], capture_output=True, text=True,
                              timeout=60)
        if check and done.returncode != 0:
            raise StepFailed(f"desktop {' '.join(map(str, args))}: {done.stderr.strip() or done.stdout.strip()}")
        return done.stdout.strip()

    def succeeds(self, *args):
        return subprocess.run([os.path.join(self.bin, "desktop"), *map(str, args)], capture_output=True,
                              timeout=60).returncode == 0

    def windows(self):
        """The session's windows as (depth, handle, pid, class, title, visible) rows, in z-order."""
        rows = []
        for line in self.desktop("list").splitlines():
            found = re.match(r'( *)(0x[0-9a-f]+) pid=(\d+) class=(\S*) title="(.*)" rect=\S+ (visible|hidden)', line)
            if found:
                rows.append((len(found[1]) // 2, found[2], int(found[3]), found[4], found[5], found[6] == "visible"))
        return rows

    def window(self, cls, title=None, top_level=True):
        for depth, handle, _, name, text, visible in self.windows():
            if name == cls and visible and (not top_level or depth == 0) and (title is None or title in text):
                return handle
        return None

    def dialog_with(self, text):
        """The dialog one of whose controls (or its caption) holds the text."""
        dialog, found = None, None
        for line in self.desktop("dialogs").splitlines():
            if line.startswith("0x"):
                dialog = line.split()[0]
            if text in line and dialog:
                found = dialog
        return found

    def rect(self, target):
        return tuple(int(v) for v in self.desktop("rect", target).split())

    def wait(self, condition, what, seconds=30.0):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        raise StepFailed(f"waited {seconds:.0f} s for {what}")

    def screenshot(self, name, window=None):
        path = os.path.join(self.report, name + ".png")
        self.desktop("screenshot", path, *([window] if window else []))
        return os.path.basename(path)

    def settled_screenshot(self, name, window, seconds=90.0, after=0.0):
        """A window's picture once two pictures in a row are the same (not before `after`, a
        time.monotonic() value)."""
        path = os.path.join(self.report, name + ".png")
        last = None

        def settled():
            nonlocal last
            if time.monotonic() < after:
                return False
            # A window still being shown has no picture yet.
            shot = subprocess.run([os.path.join(self.bin, "desktop"), "screenshot", path, window],
                                  capture_output=True, timeout=60)
            if shot.returncode != 0:
                return False
            with open(path, "rb") as f:
                now = f.read()
            # A page still blank compresses to about 8 KB; the emptiest form shown is twice that.
            same, last = now == last and len(now) > 12000, now
            return same
        self.wait(settled, f"the picture of {name} to settle", seconds)
        return os.path.basename(path)

    def open_browser(self, address):
        # Another browser window, as a member opens one, where the first one stands (the demo laid
        # that out beside the notifier); it ends with the demo's session.
        place = []
        first = self.window("IEFrame")
        if first:
            left, top, right, bottom = self.rect(first)
            place = ["--window", f"{left},{top},{right - left},{bottom - top}"]
        subprocess.Popen([os.path.join(self.bin, "browser"), *place, address], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)

    def close_window(self, handle):
        self.desktop("post", handle, "WM_CLOSE")
        self.wait(lambda: all(row[1] != handle for row in self.windows()), "a window to close")

    def linux_path(self, windows_path):
        """A path of drive C: in the prefix."""
        if not re.match(r"^[Cc]:[\\/]", windows_path):
            raise StepFailed(f"not a path of drive C: {windows_path}")
        return os.path.join(self.prefix, "drive_c", *re.split(r"[\\/]+", windows_path[3:]))

    # --- the notifier ---
    def signed_in(self):
        """Asked only once the server accepted the member: the question, answered "no", makes the
        notifier forget the account a sign-in under way is about to use."""
        return self.desktop("send", "class:ZuntNotiClientClass", "WMZ_ISLOGIN", 1, check=False) == "1"

    def server_accepted(self):
        return any(l.get("id") == MEMBER and l.get("accepted") for l in self.received().get("noti_logins", []))

    def automatic_sign_in(self):
        answer = subprocess.run([os.path.join(self.bin, "reg"), "query", r"HKCU\Software\Orvane\Zunt\Tivaro", "/v",
                                 "AutoLogin"], capture_output=True, text=True, timeout=30)
        return answer.returncode == 0 and re.search(r"REG_DWORD\s+0x0*1\b", answer.stdout) is not None

    # --- the stand-in's record ---
    def get(self, path):
        with urllib.request.urlopen(self.control + path, timeout=10) as answer:
            return json.load(answer)

    def received(self):
        return self.get("/control/received")

    def posts(self):
        return self.get("/control/posts")

    def uploads(self):
        with urllib.request.urlopen(self.host + "/upload/received", timeout=10) as answer:
            return json.load(answer)

    def send_packet(self, kind, fields, items=()):
        body = json.dumps({"fields": fields, "items": [list(i) for i in items]}).encode()
        request = urllib.request.Request(f"{self.control}/control/send?type={kind}", data=body, method="POST",
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            answer.read()

    # --- steps ---
    def step(self, title, caption):
        def wrap(body):
            pictures, error = [], None
            started = time.monotonic()
            try:
                shown = body()
                pictures = list(shown) if isinstance(shown, (list, tuple)) else [shown]
            except (StepFailed, subprocess.SubprocessError, OSError, ValueError, KeyError) as failure:
                error = str(failure) or type(failure).__name__
                try:
                    pictures = [self.screenshot(f"failed-{len(self.steps) + 1}")]
                except (StepFailed, subprocess.SubprocessError, OSError):
                    pass
            took = time.monotonic() - started
            self.steps.append((title, caption, pictures, error))
            print(f"demo: {'ok  ' if error is None else 'FAIL'} {title} ({took:.1f} s)" +
                  ("" if error is None else f": {error}"), flush=True)
            return error is None
        return wrap

    def write_report(self):
        rows = []
        for number, (title, caption, pictures, error) in enumerate(self.steps, 1):
            state = "" if error is None else f'<p class="failed">실패: {html.escape(error)}</p>'
            images = "".join(f'<img src="{html.escape(p)}" alt="{html.escape(title)}">' for p in pictures if p)
            rows.append(f'<section><h2>{number}. {html.escape(title)}</h2><p>{html.escape(caption)}</p>'
                        f'{state}{images}</section>')
        failed = sum(1 for s in self.steps if s[3])
        write_page(self.report, "준트 데모 보고서", f"단계 {len(self.steps)}개, 실패 {failed}개", "\n".join(rows),
                   "img{max-width:100%;border:1px solid #B9C6DA;margin:6px 0}")


def write_page(folder, title, summary, body, style=""):
    """The index.html of a report folder, in the shell every report of the demo shares: a header
    with the title, the time and the summary, then the body's sections; `style` adds rules."""
    page = ("<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">"
            f"<title>{html.escape(title)}</title>"
            "<style>body{font-family:NanumGothic,sans-serif;background:#F4F6FA;color:#23324A;margin:0}"
            "header{background:linear-gradient(#2F5D9A,#4C80C4);color:#fff;padding:14px 28px}"
            "section{background:#fff;border:1px solid #B9C6DA;border-radius:6px;margin:18px auto;"
            "max-width:1320px;padding:12px 24px}.failed{color:#C0392B;font-weight:bold}" + style +
            f"</style></head>\n<body><header><h1>{html.escape(title)}</h1>"
            f"<p>{time.strftime('%Y-%m-%d %H:%M:%S')} · {html.escape(summary)}</p></header>\n" + body +
            "\n</body></html>\n")
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as out:
        out.write(page)


# --- pieces of the walk ---

def sign_in(road):
    """Through the login panel, as the member types; False when the automatic sign-in did it."""
    typed = not road.automatic_sign_in()
    if not typed:
        road.wait(road.server_accepted, "the automatic sign-in", seconds=60)
    else:
        panel = road.wait(lambda: road.window("ZuntLoginWindow", top_level=False), "the login panel", seconds=60)
        road.desktop("set-text", panel, LOGIN_ID, MEMBER)
        road.desktop("set-text", panel, LOGIN_PASSWORD, PASSWORD)
        road.desktop("press", panel, LOGIN_AUTOMATIC)
        road.desktop("press", panel, LOGIN_BUTTON)
        try:
            road.wait(road.server_accepted, "the notification server to accept the member", seconds=60)
        except StepFailed as failure:
            raise StepFailed(f"{failure}; it saw {road.received().get('noti_logins')}") from None
    road.wait(road.signed_in, "the notifier to be signed in")
    road.wait(lambda: not road.window("ZuntLoginWindow", top_level=False), "the login panel to give way")
    return typed


# The windows the demo lays out side by side: none may cover another (its caption, its buttons).
LAID_OUT = {"IEFrame": "the browser", "ZuntNotiClientClass": "the notifier", "MyBoardWindow": "the billboard"}


def check_layout(road):
    shown = [(LAID_OUT[cls], road.rect(handle)) for depth, handle, _, cls, _, visible in road.windows()
             if depth == 0 and visible and cls in LAID_OUT]
    for i, (name, a) in enumerate(shown):
        for other, b in shown[i + 1:]:
            if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                raise StepFailed(f"{name} at {a} and {other} at {b} cover each other")


def web_view(road, top):
    """The page window (the web engine's view) inside a top-level window."""
    inside = False
    for depth, handle, _, cls, _, visible in road.windows():
        if depth == 0:
            inside = handle == top
        elif inside and cls == "ZuntWebBrowser" and visible:
            return handle
    return None


def painted(road, top):
    """Whether the page of a browser or dialog window shows its document as it now is: a frame
    that came after the document first painted its content, and after it last changed its title,
    is in the window. The title a page sets with what it changed therefore says when that is on
    the screen."""
    view = web_view(road, top)
    answer = road.desktop("send", view, FRAMES_SHOWN, check=False) if view else ""
    return answer.isdigit() and int(answer) > 0


def page_shown(road, title):
    """A browser window with the title, its page painted; the window, or None."""
    frame = road.window("IEFrame", title)
    return frame if frame and painted(road, frame) else None


def band_point(road, face_x):
    left, top, _, bottom = road.rect("class:SnabberToolBarCtrl_Class")
    return left + face_x, (top + bottom) // 2


def page_rect(road, frame):
    """The page of a browser window, on the screen."""
    rows = road.windows()
    inside = False
    for depth, handle, _, cls, _, visible in rows:
        if depth == 0:
            inside = handle == frame
        elif inside and cls == "ZuntWebBrowser" and visible:
            return road.rect(handle)
    raise StepFailed("the browser shows no page")


SCRAP_FORM, NEW_POST_FORM = "내 준트에 담기", "글 쓰기"
# A picture clip shows its file in the form's list of pictures, and the page's title.
PICTURE_SHOWN = {"scrap": lambda v: v == "photo", "fileList": lambda v: ".jpg" in v.lower(),
                 "pictures": lambda v: isinstance(v, int) and v >= 1}


def posting_dialog(road, heading):
    return road.window("#32770", heading + " - ") or road.window("FwHtmlDialog", heading + " - ")


def clip_shown(road, before, shows):
    """A condition: the posting page's report of what its document shows (after `before` reports)
    once it holds the step's clip."""
    def shown():
        for report in road.received().get("shown", [])[before:]:
            if all(test(report.get(field, "")) for field, test in shows.items()):
                return report
        return None
    return shown


def shown_reports(road):
    """How many reports of the posting pages the service has: taken before the member's action,
    since the page may take its clip before the action's injected input returns."""
    return len(road.received().get("shown", []))


def store_clip(road, name, expect, reports, heading=SCRAP_FORM, shows=None, open_post=False):
    """The posting page that came up with a clip: pictured once the clip is in its document (a
    report after `reports`), stored with 담기, checked at the service. With open_post the question
    after storing is answered "yes": the stored post must come up in a browser window of its own,
    which is pictured too and closed."""
    before = len(road.posts())
    dialog = road.wait(lambda: posting_dialog(road, heading), "the posting page", seconds=60)
    # The form says what its document shows once it has drawn the clip; a form that never shows
    # this step's clip fails the step, whatever its picture looks like.
    try:
        road.wait(clip_shown(road, reports, shows or {}), "the clip in the posting page", seconds=60)
    except StepFailed as failure:
        got = road.received().get("shown", [])[reports:]
        raise StepFailed(f"{failure}; the page showed {got}") from None
    # The drawn page reaches the window's picture with the next frame: then it stops changing.
    road.wait(lambda: painted(road, dialog), "the posting page to be painted")
    shot = road.settled_screenshot(name, dialog, after=time.monotonic() + 0.3)
    left, top, right, bottom = road.rect(dialog)
    # Enter in the title box sends the form, as 담기 would; the box stands at the same place
    # whatever the clip (the button moves down with a list of pictures).
    def sent():
        # A click that came while the dialog was still being placed leaves nothing in front.
        road.desktop("click", left + 350, top + 166)
        return road.succeeds("key", "Enter")
    road.wait(sent, "the form to be sent", seconds=30)
    stored = road.wait(lambda: road.posts()[before:], "the post to be stored", seconds=30)
    post = stored[0]
    for field, test in expect.items():
        if not test(post.get(field, "")):
            raise StepFailed(f"the stored post's {field} is {post.get(field)!r}")
    # "확인하러 가시겠습니까?"
    box = road.wait(lambda: road.dialog_with("성공적으로 담았습니다"), "the question after storing")
    road.desktop("press", box, MESSAGE_BOX_YES if open_post else MESSAGE_BOX_NO)
    road.wait(lambda: not posting_dialog(road, heading), "the posting page to close")
    if not open_post:
        return shot
    title = f"{post['title'] or '담은 글 ' + str(post['id'])} - 내 준트"
    opened = road.wait(lambda: page_shown(road, title), f"the browser window of the post ({title})", seconds=60)
    post_shot = road.settled_screenshot(name + "-opened", opened)
    road.close_window(opened)
    return [shot, post_shot]


def walk(road):
    ok = True

    @road.step("세션 시작", "세션이 시작되면 시작 프로그램(Run 값)으로 알림이가 뜨고, 알림 영역에 아이콘이 놓이며, "
               "브라우저는 예제 글을 툴바와 함께 보여 줍니다.")
    def started():
        road.wait(lambda: road.window("ZuntNotiClientClass"), "the notifier's window")
        road.wait(lambda: page_shown(road, ARTICLE_TITLE), "the sample page in the browser", seconds=60)
        road.wait(lambda: "ZuntNotiClient" in road.desktop("tray") or road.desktop("tray"),
                  "the notifier's tray icon")
        if not road.automatic_sign_in():
            road.wait(lambda: road.window("ZuntLoginWindow", top_level=False), "the login panel")
        return road.screenshot("01-started")

    ok &= started

    @road.step("로그인", f"로그인 창에 아이디({MEMBER})와 비밀번호를 입력하고 '자동 로그인'을 고른 뒤 로그인을 누릅니다. "
               "알림이는 웹 로그인을 마치고 알림 서버에 접속합니다.")
    def signed_in():
        sign_in(road)
        # The billboard opens with the sign-in, beside the browser and below the notifier.
        road.wait(lambda: road.window("MyBoardWindow"), "the billboard", seconds=20)
        check_layout(road)
        return road.screenshot("02-signed-in")

    ok &= signed_in
    if not ok:
        return ok
    article = road.window("IEFrame", ARTICLE_TITLE)

    @road.step("선택한 글 담기", "글의 첫 문단을 끌어서 고르고 툴바의 '내용' 단추를 누르면, 고른 부분이 서식과 함께 "
               "담기 창에 들어옵니다. '담기'를 누르면 내 준트에 보관됩니다.")
    def selection():
        page = page_rect(road, article)
        reports = shown_reports(road)
        # The lead paragraph: from its first letter across most of its line.
        road.desktop("drag", page[0] + 122, page[1] + 202, page[0] + 540, page[1] + 202, 12)
        road.desktop("click", *band_point(road, BAND_CONTENT))
        return store_clip(road, "03-selection", {"scrap": lambda v: v == "styled",
                                                 "content": lambda v: "항구" in v},
                          reports, shows={"scrap": lambda v: v == "styled", "text": lambda v: "항구" in v})

    ok &= selection

    @road.step("주소 담기", "'주소' 단추를 누르면 페이지의 주소와 제목이 담깁니다. 담은 뒤 '확인하러 가시겠습니까?'에 "
               "'예'를 누르면 담은 글이 브라우저의 새 창에 열립니다.")
    def address():
        reports = shown_reports(road)
        road.desktop("click", *band_point(road, BAND_ADDRESS))
        return store_clip(road, "06-address", {"scrap": lambda v: v == "url",
                                               "address": lambda v: v.endswith("/samples/article.html")},
                          reports, NEW_POST_FORM, shows={"scrap": lambda v: v == "url", "text": lambda v: ARTICLE_TITLE in v},
                          open_post=True)

    ok &= address

    @road.step("요소 캡쳐", "'캡쳐' 단추를 누르고 글 속의 사진 위에서 누르면, 그 요소가 그림으로 담깁니다.")
    def element():
        road.desktop("click", *band_point(road, BAND_PICTURE))
        road.wait(lambda: road.window("CTooltipWnd_Class", top_level=False) or road.window("CTooltipWnd_Class"),
                  "the capture guide")
        page = page_rect(road, article)
        point = ((page[0] + page[2]) // 2, page[1] + 480)
        road.desktop("move", *point)
        reports = shown_reports(road)
        road.desktop("click", *point)
        return store_clip(road, "04-element", {"scrap": lambda v: v == "photo",
                                               "files": lambda v: v.lower().endswith(".jpg")},
                          reports, shows=PICTURE_SHOWN)

    ok &= element

    @road.step("영역 캡쳐", "'캡쳐' 단추의 화살표에서 '긁어서 캡쳐'를 고르고 페이지를 끌면, 그 영역이 그림으로 담깁니다.")
    def area():
        def menu():
            return road.window("#32768")
        road.desktop("click", *band_point(road, BAND_PICTURE_ARROW))
        items = road.rect(road.wait(menu, "the picture button's menu"))
        road.desktop("click", (items[0] + items[2]) // 2, items[1] + (items[3] - items[1]) * 3 // 4)
        page = page_rect(road, article)
        reports = shown_reports(road)
        road.desktop("drag", page[0] + 300, page[1] + 120, page[0] + 900, page[1] + 420, 10)
        shot = store_clip(road, "05-area", {"scrap": lambda v: v == "photo",
                                            "files": lambda v: v.lower().endswith(".jpg")},
                          reports, shows=PICTURE_SHOWN)
        # Back to picking an element, as the member had it.
        road.desktop("click", *band_point(road, BAND_PICTURE_ARROW))
        items = road.rect(road.wait(menu, "the picture button's menu"))
        road.desktop("click", (items[0] + items[2]) // 2, items[1] + (items[3] - items[1]) // 4)
        # Choosing it starts a pick at once; the member lets it go.
        for _, handle, _, cls, _, _ in road.windows():
            if cls == "ZuntCaptureWnd_Class":
                road.desktop("send", handle, WM_CANCELMODE)
        return shot

    ok &= area


    @road.step("알림 받기", "누군가 방명록에 글을 남기면 알림 서버가 알려 주고, 알림이의 숫자 표시가 바뀌며 "
               "알림 영역의 아이콘이 깜박입니다.")
    def notified():
        def picture():
            found = re.search(r"picture=([0-9a-f]+)", road.desktop("tray"))
            if not found:
                raise StepFailed("no icon in the notification area")
            return found[1]
        calm = picture()
        road.send_packet(GUESTBOOK_PACKET, guestbook_notice(31, "sea01", "바다손님", "사진 잘 봤어요!"))
        road.wait(lambda: picture() != calm, "the tray icon to blink", seconds=20)
        return [road.screenshot("07-notified"), road.screenshot("07-notifier", "class:ZuntNotiClientClass")]

    ok &= notified

    @road.step("사진 편집기와 슬라이드 쇼", "사진 꾸미기 페이지의 편집기에 예제 사진 두 장이 주소로 담기고, 한 장을 끌어다 "
               "놓아 더합니다. '슬라이드 쇼 저장'을 누르면 세 장이 플래시 슬라이드 쇼(SWF) 한 편으로 저장됩니다.")
    def editor():
        road.open_browser(road.host + "/samples/editor.html")
        road.wait(lambda: page_shown(road, "(사진 2장)"), "the editor with its two pictures", seconds=60)
        road.wait(lambda: road.window("FwOleControl", top_level=False), "the editor's window")
        # A third picture dropped on the editor, as from the file manager; the drop returns once
        # the editor has taken it and drawn itself again.
        road.desktop("drop", "class:FwOleControl", os.path.join(SAMPLES, "lighthouse.jpg"))
        # The page retitles itself with the count the editor reports: painted since, it shows three.
        frame = road.wait(lambda: page_shown(road, "(사진 3장)"), "the editor with three pictures", seconds=30)
        first = road.settled_screenshot("08-editor", frame)
        page = page_rect(road, frame)
        # '슬라이드 쇼 저장' stands at the right of the page's header.
        road.desktop("click", page[2] - 110, page[1] + 36)
        movie = road.wait(written_slide_show(road), "the slide show to be written", seconds=90)
        road.wait(lambda: page_shown(road, "슬라이드 쇼 저장"), "the page to say the slide show is written")
        pictures = sum(1 for t in movie["tags"] if t["name"].startswith("DefineBitsJPEG"))
        frames = movie["header"].get("FrameCount", 0)
        if pictures < 3 or frames < 2:
            raise StepFailed(f"the slide show holds {pictures} pictures in {frames} frames")
        second = road.settled_screenshot("09-slideshow", frame)
        road.close_window(frame)
        return [first, second]

    ok &= editor

    @road.step("사진 올리기", "사진 올리기 페이지의 올리기 도구에 사진 두 장을 끌어다 놓고 '올리기'를 누르면, "
               "사진이 서비스로 올라갑니다.")
    def upload():
        files = [os.path.join(SAMPLES, name) for name in ("harbor.jpg", "market.jpg")]
        before = len(road.uploads())
        road.open_browser(road.host + "/samples/upload.html")
        road.wait(lambda: page_shown(road, "사진 올리기"), "the upload page", seconds=60)
        road.wait(lambda: road.window("FwOleControl", top_level=False), "the upload control's window")
        frame = road.window("IEFrame", "사진 올리기")
        road.desktop("drop", "class:FwOleControl", *files)
        road.wait(lambda: page_shown(road, "사진 올리기 (사진 2장)"), "the page to list the two pictures", seconds=30)
        page = page_rect(road, frame)
        road.desktop("click", page[2] - 110, page[1] + 36)
        received = road.wait(lambda: uploads_after(road, before), "the upload at the service", seconds=60)
        pictures = [part for part in received["parts"] if part.get("filename")]
        names = sorted(part["filename"] for part in pictures)
        sizes = sorted(part["size"] for part in pictures)
        if names != ["harbor.jpg", "market.jpg"] or sizes != sorted(os.path.getsize(f) for f in files):
            raise StepFailed(f"the service received {names} of sizes {sizes}")
        # The page's "모두 올렸습니다." comes with its title; painted since, it is in the picture.
        road.wait(lambda: page_shown(road, "모두 올렸습니다"), "the page to say the upload is done", seconds=30)
        shot = road.settled_screenshot("10-upload", frame)
        road.close_window(frame)
        return shot

    ok &= upload
    return ok


def written_slide_show(road):
    """A condition: the newest movie in the prefix, once it reads back whole (header and tags)."""
    def read_back():
        movies = sorted(glob.glob(os.path.join(road.prefix, "drive_c", "**", "*_*x*.swf"), recursive=True),
                        key=os.path.getmtime)
        if not movies:
            return None
        dump = subprocess.run(["/usr/bin/python3", SWF_DUMP, movies[-1]], capture_output=True, text=True, timeout=60)
        return json.loads(dump.stdout) if dump.returncode == 0 else None
    return read_back


def uploads_after(road, before):
    uploads = road.uploads()
    return uploads[before] if len(uploads) > before and uploads[before].get("complete") else None


def time_start(road, since):
    """Both ends of the start are watched at once, so that each is timed when it happens."""
    def mark(what):
        print(f"demo: {time.time() - since:6.2f} s  {what}", flush=True)
    typed = not road.automatic_sign_in()
    if typed:
        road.wait(lambda: page_shown(road, ARTICLE_TITLE), "the sample page in the browser", seconds=60)
        mark("browser showing its page")
        sign_in(road)
        mark("notifier signed in")
    else:
        pending = {
            "browser showing its page": lambda: page_shown(road, ARTICLE_TITLE),
            "notifier signed in": lambda: (road.server_accepted() and road.signed_in() and
                                           not road.window("ZuntLoginWindow", top_level=False)),
        }

        def both():
            for what, done in list(pending.items()):
                if done():
                    mark(what)
                    del pending[what]
            return not pending
        road.wait(both, " and ".join(pending), seconds=60)
    took = time.time() - since
    how = "signed in through the login panel" if typed else "signed in automatically"
    print(f"demo: started in {took:.2f} s (notifier {how}, browser showing its page)", flush=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--time-start", type=float, metavar="EPOCH")
    args = parser.parse_args()
    road = Road(args)
    if args.time_start is not None:
        try:
            return time_start(road, args.time_start)
        except StepFailed as failure:
            print(f"demo: the start did not finish: {failure}", file=sys.stderr)
            return 1
    ok = walk(road)
    road.write_report()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
