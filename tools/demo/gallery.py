#!/usr/bin/env python3
"""A gallery of what a member sees: each window, dialog, message box, menu and popup of the
system, at its real size and in its main states, taken from a running demo session with injected
input only. Started by scripts/demo --gallery, with the session's environment; writes one PNG a
picture and an index.html into the report folder. Exits 1 when a picture could not be taken; the
index then says which and why."""

import argparse
import html
import os
import subprocess
import sys
import time

import road as demo
from road import (Road, StepFailed, sign_in, page_rect, posting_dialog, painted, page_shown, clip_shown,
                  shown_reports, guestbook_notice)

# Controls and commands, as the windows number them.
LOGIN_ID, LOGIN_PASSWORD, LOGIN_BUTTON = demo.LOGIN_ID, demo.LOGIN_PASSWORD, demo.LOGIN_BUTTON
MESSAGE_BOX_RETRY = 1143
TAB_COMMENT, TAB_NOTICE, TAB_BOXES = 2022, 2023, 2021
WM_COMMAND, WM_CLOSE, WM_KEYDOWN = 0x111, 0x10, 0x100
# Packet types the notification server sends (fields as the stand-in's control interface takes them).
NP_COUNTER_DELTA, NP_GUESTBOOK_POST, NP_BOX_TREE = 4, 7, 8
# The billboard's button that hides it.
BOARD_HIDE = 2002
MESSAGE_BOX_YES = 1141
# The mini bar: narrower than this it stands collapsed; its expand button and its menu's arrow.
MINI_BAR_OPEN_WIDTH, MINI_BAR_EXPAND, MINI_BAR_ARROW = 150, (61, 13), (118, 13)
MINI_BAR_COLLAPSE = (61, 13)
# Two looks of the mini bar's foreground watcher, in seconds.
WATCHER_LOOKS = 1.2
# Below the top of a browser's frame, its caption.
BROWSER_CAPTION_MIDDLE = 10
# The progress window's texts, as the updater and the uninstaller give them.
PROGRESS_GATHERING = "준트스내버를 업데이트에 필요한 정보를 모으는 중입니다.\\n\\n잠시만 기다려 주세요."
PROGRESS_FILE = "QvImgZunt.dll 파일을 받는 중입니다.\\n\\n잠시만 기다려 주세요."
PROGRESS_WAITING = "인터넷 익스플로러와 준트 스내버가 끝나기를 기다리는 중입니다.\\n\\n잠시만 기다려 주세요."
# The band's drop-down arrows and the blog button, from the toolbar's left edge.
BAND_ZUNT_ARROW = (49, "준트 메뉴", "menu-band-zunt")
BAND_CAPTURE_ARROW = (demo.BAND_PICTURE_ARROW, "캡쳐 메뉴", "menu-band-capture")
BAND_SEARCH_ARROW = (544, "검색 메뉴", "menu-band-search")
BAND_BLOG = 198


class Gallery(Road):
    def __init__(self, args):
        super().__init__(args)
        self.pictures = []  # (group, title, file or None, error or None)
        self.sizes = {}  # file: (width, height) of what it shows, as the session had it then
        self.held = []  # gallery_windows programs showing a window

    def installed(self, program):
        """A deliverable's place in the prefix's installation folder."""
        return os.path.join(self.prefix, "drive_c", "Program Files", "Zunt", program)

    def take(self, group, title, name, target=None, settle=False, within=None):
        """One picture of the gallery: the target window (a handle or class:NAME), or the screen.
        A child window is taken from the picture of its top-level window `within`."""
        try:
            if within:
                shot = self.screenshot(name, within)
                left, top, right, bottom = self.rect(target)
                outer = self.rect(within)
                path = os.path.join(self.report, shot)
                subprocess.run(["convert", path, "-crop", f"{right - left}x{bottom - top}+{left - outer[0]}+"
                                f"{top - outer[1]}", "+repage", path], check=True, timeout=60)
            elif settle:
                shot = self.settled_screenshot(name, target, seconds=30)
            elif target:
                shot = self.steady_screenshot(name, target)
            else:
                shot = self.screenshot(name, target)
            self.sizes[shot] = self.shown_size(target)
            self.pictures.append((group, title, shot, None))
        except (StepFailed, subprocess.SubprocessError, OSError) as failure:
            self.pictures.append((group, title, None, str(failure)))
            print(f"gallery: FAIL {title}: {failure}", flush=True)

    def shown_size(self, target):
        """The size of a window (a handle or class:NAME), or of the screen without one."""
        if target:
            left, top, right, bottom = self.rect(target)
            return right - left, bottom - top
        width, _, height = self.desktop("get", "screen").partition("x")
        return (int(width), int(height)) if width.isdigit() and height.isdigit() else (1280, 1024)

    def steady_screenshot(self, name, target, seconds=30.0):
        """A window's picture once it is painted (not blank inside its shape: a window shown before
        its first paint is one colour there) and two pictures taken a moment apart agree."""
        path = os.path.join(self.report, name + ".png")
        last = None

        def steady():
            nonlocal last
            self.desktop("screenshot", path, target)
            with open(path, "rb") as f:
                now = f.read()
            found = picture_facts(path)
            same, last = now == last and found is not None and found["colours"] > 1, now
            if not same:
                time.sleep(0.3)
            return same
        self.wait(steady, f"the picture of {name} to hold still", seconds)
        return os.path.basename(path)

    def part(self, group, body):
        """A part of the walk; a failure is recorded and the walk goes on with the next part."""
        started = time.monotonic()
        try:
            body()
            print(f"gallery: ok   {group} ({time.monotonic() - started:.1f} s)", flush=True)
        except (StepFailed, subprocess.SubprocessError, OSError, ValueError, KeyError) as failure:
            self.pictures.append((group, "(중단됨)", None, str(failure) or type(failure).__name__))
            print(f"gallery: FAIL {group}: {failure}", flush=True)
            # What the screen showed when it stopped, to see why.
            self.take(group, "중단된 때의 화면", f"failed-{len(self.pictures)}")
            self.close_menu()

    def popup_menu(self):
        return self.window("#32768")

    def top_level(self, cls, title=None):
        return self.wait(lambda: self.window(cls, title), f"a window of class {cls}", seconds=30)

    def child(self, parent, cls):
        """The first visible descendant of a top-level window with the class."""
        inside = False
        for depth, handle, _, name, _, visible in self.windows():
            if depth == 0:
                inside = handle == parent
            elif inside and name == cls and visible:
                return handle
        return None

    def close_menu(self):
        if self.popup_menu():
            self.desktop("key", "Escape")
            self.wait(lambda: not self.popup_menu(), "the menu to close")

    def write_index(self):
        groups = {}
        for group, title, shot, error in self.pictures:
            groups.setdefault(group, []).append((title, shot, error))
        sections = []
        for group, items in groups.items():
            figures = []
            for title, shot, error in items:
                body = (f'<img src="{html.escape(shot)}" alt="{html.escape(title)}">' if shot else "") + (
                    f'<p class="failed">실패: {html.escape(error)}</p>' if error else "")
                figures.append(f"<figure>{body}<figcaption>{html.escape(title)}</figcaption></figure>")
            sections.append(f"<section><h2>{html.escape(group)}</h2>{''.join(figures)}</section>")
        failed = sum(1 for p in self.pictures if p[3])
        demo.write_page(self.report, "준트 화면 모음", f"그림 {len(self.pictures) - failed}장, 실패 {failed}개",
                        "\n".join(sections),
                        "figure{display:inline-block;vertical-align:top;margin:8px}"
                        "figure img{border:1px solid #B9C6DA;max-width:1280px}"
                        "figcaption{font-size:13px;color:#4A5A73}")

    def check_pictures(self):
        """Each picture taken is looked at by the checks of PICTURE_CHECKS; a picture that fails
        one counts as not taken, with what was found. Prints a line a picture."""
        for index, (group, title, shot, error) in enumerate(self.pictures):
            if not shot:
                continue
            found = picture_facts(os.path.join(self.report, shot))
            expected = self.sizes.get(shot)
            faults = [fault for check in PICTURE_CHECKS if (fault := check(found, expected))]
            size = f"{found['width']}x{found['height']}" if found else "?"
            print(f"gallery: {'FAIL' if faults else 'ok  '} {size:>9} {found.get('colours', 0) if found else 0:>7} "
                  f"colours  {shot}{': ' + '; '.join(faults) if faults else ''}", flush=True)
            if faults:
                self.pictures[index] = (group, title, shot, "; ".join(faults))


def picture_facts(path):
    """A PNG's width, height and number of colours inside its shape (ImageMagick), or None. A
    window's picture is transparent outside its shape: those pixels are made one colour, which
    is not counted."""
    done = subprocess.run(["convert", path, "-channel", "A", "-threshold", "99.99%", "+channel", "-background", "black",
                           "-alpha", "background", "-format", "%w %h %k %[opaque]", "info:"],
                          capture_output=True, text=True, timeout=120)
    try:
        width, height, colours, opaque = done.stdout.split()
        width, height, colours = int(width), int(height), int(colours)
    except ValueError:
        return None
    if opaque.lower() != "true":
        colours -= 1
    return {"width": width, "height": height, "colours": colours}


# What every picture of the gallery must be, each a check of (facts, expected size) giving what is
# wrong, or None: readable, of the size of what it shows (the window, the part cut from it, the
# screen), and not blank (a window that never painted is one colour inside its shape).
PICTURE_CHECKS = (
    lambda found, expected: None if found else "the picture cannot be read",
    lambda found, expected: None if not found or not expected or (found["width"], found["height"]) == expected
    else f"{found['width']}x{found['height']} instead of {expected[0]}x{expected[1]}",
    lambda found, expected: None if not found or found["colours"] > 1 else "blank: one colour only",
)


# --- the notifier ---

def notifier_signed_out(g):
    main = g.top_level("ZuntNotiClientClass")
    panel = g.wait(lambda: g.window("ZuntLoginWindow", top_level=False), "the login panel", seconds=60)
    g.take("알림이", "로그인 전", "notifier-signed-out", main)
    # A wrong password: the failure box.
    g.desktop("set-text", panel, LOGIN_ID, demo.MEMBER)
    g.desktop("set-text", panel, LOGIN_PASSWORD, "wrong-password")
    g.desktop("press", panel, LOGIN_BUTTON)
    box = g.wait(lambda: g.dialog_with("일치하지 않습니다"), "the sign-in failure box", seconds=60)
    g.take("알림이", "로그인 실패 알림", "login-failed", box)
    g.desktop("press", box, MESSAGE_BOX_RETRY)
    g.wait(lambda: not g.dialog_with("일치하지 않습니다"), "the failure box to close")
    # The login panel's own menu: the domains.
    left, top, _, _ = g.rect(main)
    g.desktop("click", left + 4 + 239, top + 27 + 18)
    menu = g.wait(g.popup_menu, "the domain menu")
    g.take("메뉴", "로그인 창의 도메인 메뉴", "menu-login-domain", menu)
    g.close_menu()


def notifier_signed_in(g):
    sign_in(g)
    main = g.top_level("ZuntNotiClientClass")
    # Boxes in the tree, counters on the badges and notices on the billboard, as the server sends.
    g.send_packet(NP_BOX_TREE, ["4"], [("G1", "여행"), ("101", "바다 사진"), ("102", "산책 일기"),
                                       ("103", "맛집 기록")])
    g.send_packet(NP_COUNTER_DELTA, ["-", "6"], [(str(kind), "p", str(value)) for kind, value in
                                                ((0, 3), (1, 12), (2, 1), (3, 27), (4, 5), (6, 2))])
    # A guest-book notice: its writer, what was written and a tag.
    for entry, (writer_id, writer, text) in enumerate((("sea01", "바다손님", "사진 잘 봤어요!"),
                                                       ("light7", "등대지기", "다음 산책도 기대할게요")), 31):
        g.send_packet(NP_GUESTBOOK_POST, guestbook_notice(entry, writer_id, writer, text))
    time.sleep(1.0)
    g.take("알림이", "로그인 후: 내 박스와 숫자 표시", "notifier-signed-in", main)
    board = g.window("MyBoardWindow")
    if board:
        g.take("패널", "전광판과 새 소식", "billboard", board)
        # Out of the way of the browser's band for what follows.
        g.desktop("send", board, WM_COMMAND, BOARD_HIDE, 0)
    left, top, _, _ = g.rect(main)
    for tab, title, name in ((TAB_COMMENT, "코멘트 패널", "panel-comment"), (TAB_NOTICE, "공지 패널", "panel-notice"),
                             (TAB_BOXES, "내 박스 트리", "panel-boxes")):
        g.desktop("send", main, WM_COMMAND, tab, 0)
        time.sleep(0.5)
        g.take("패널", title, name, main)
    mini = g.window("CZuntMiniSnabberWnd_Class")
    if mini:
        g.take("패널", "미니 스내버", "mini-bar", mini)


def expanded_mini_bar(g):
    """The mini bar, opened out to its buttons and standing so. Its watcher folds it within half a
    second of a window other than a browser (or one of the notifier's own) coming to the front, as
    the tray menu's window does, so a browser is brought to the front first, by a click on its
    caption, and the bar must stay open past two of the watcher's looks."""
    mini = g.top_level("CZuntMiniSnabberWnd_Class")
    browser = g.window("IEFrame")
    if browser:
        left, top, right, _ = g.rect(browser)
        g.desktop("click", (left + right) // 2, top + BROWSER_CAPTION_MIDDLE)

    def is_open():
        left, _, right, _ = g.rect(mini)
        return right - left >= MINI_BAR_OPEN_WIDTH
    # The watcher opens a bar that it folded; one the member folded opens only by its button.
    # Clicking that button while the watcher opens the bar would hit the collapse button instead.
    try:
        g.wait(is_open, "the watcher to open the mini bar", seconds=WATCHER_LOOKS * 2)
    except StepFailed:
        left, top, _, _ = g.rect(mini)
        g.desktop("click", left + MINI_BAR_EXPAND[0], top + MINI_BAR_EXPAND[1])

    def standing_open():
        if not is_open():
            time.sleep(0.2)
            return False
        time.sleep(WATCHER_LOOKS)
        return is_open()
    g.wait(standing_open, "the mini bar to stand open")
    return mini


def notifier_menus(g):
    g.desktop("tray-click", "class:ZuntTrayIconWnd", "right")
    menu = g.wait(g.popup_menu, "the tray menu")
    g.take("메뉴", "알림 영역 아이콘의 메뉴", "menu-tray", menu)
    g.close_menu()
    mini = expanded_mini_bar(g)
    g.take("패널", "미니 스내버 (펼침)", "mini-bar-open", mini)
    left, top, _, _ = g.rect(mini)
    g.desktop("click", left + MINI_BAR_ARROW[0], top + MINI_BAR_ARROW[1])
    menu = g.wait(g.popup_menu, "the mini bar's menu")
    g.take("메뉴", "미니 스내버의 캡쳐 메뉴", "menu-mini-bar", menu)
    g.close_menu()


def options_sheet(g):
    g.desktop("post", "class:ZuntNotiClientClass", "WMZ_OPENOPTION")
    sheet = g.top_level("#32770", "환경 설정")
    tabs = g.wait(lambda: g.child(sheet, "SysTabControl32"), "the options sheet's tabs")
    left, top, right, _ = g.rect(tabs)
    seen = set()
    # Each tab in turn, from the left: a new page shows other controls.
    for x in range(left + 14, right - 10, 36):
        g.desktop("click", x, top + 10)
        time.sleep(0.2)
        page = tuple(t for _, _, _, cls, t, v in g.windows() if v and cls in ("Button", "Static"))
        if page in seen:
            continue
        seen.add(page)
        g.take("환경 설정", f"환경 설정 {len(seen)}쪽", f"options-{len(seen)}", sheet)
    g.desktop("post", sheet, WM_CLOSE)
    g.wait(lambda: not g.window("#32770", "환경 설정"), "the options sheet to close")


# --- the band and its dialogs ---

def band(g):
    article = g.top_level("IEFrame", demo.ARTICLE_TITLE)
    left, top, right, bottom = g.rect("class:SnabberToolBarCtrl_Class")
    middle = (top + bottom) // 2
    g.take("툴바", "브라우저와 툴바", "browser-band", article)
    for x, title, name in (BAND_ZUNT_ARROW, BAND_CAPTURE_ARROW, BAND_SEARCH_ARROW):
        g.desktop("click", left + x, middle)
        menu = g.wait(g.popup_menu, title)
        g.take("툴바", title, name, menu)
        g.close_menu()
    # The capture tip and the outline over an element.
    g.desktop("click", left + demo.BAND_PICTURE, middle)
    g.wait(lambda: g.window("CTooltipWnd_Class", top_level=False) or g.window("CTooltipWnd_Class"),
           "the capture guide")
    page = page_rect(g, article)
    g.desktop("move", (page[0] + page[2]) // 2, page[1] + 480)
    time.sleep(0.8)
    g.take("툴바", "캡쳐 안내와 요소 테두리", "capture-outline", article)
    for _, handle, _, cls, _, _ in g.windows():
        if cls == "ZuntCaptureWnd_Class":
            g.desktop("send", handle, demo.WM_CANCELMODE)


def close_posting_dialog(g, dialog, heading, question_name=None):
    """Closed as a member closes it; the question whether to drop the clip is answered yes."""
    g.desktop("post", dialog, WM_CLOSE)
    question = g.wait(lambda: g.dialog_with("닫으시겠습니까") or not posting_dialog(g, heading),
                      "the question before closing")
    if isinstance(question, str):
        if question_name:
            g.take("메시지 상자", "닫기 전에 묻는 상자", question_name, question)
        g.desktop("press", question, MESSAGE_BOX_YES)
    g.wait(lambda: not posting_dialog(g, heading), f"the dialog {heading} to close")


def box_dialogs(g, posting):
    """The posting page's buttons beside the box list open the dialogs that add and make a box."""
    left, top, _, _ = g.rect(posting)
    for x, heading, name in ((528, "준트 추가하기", "dialog-add-box"), (633, "준트 만들기", "dialog-make-box")):
        g.desktop("click", left + x, top + 112)
        dialog = g.wait(lambda: posting_dialog(g, heading), f"the dialog {heading}", seconds=30)
        g.wait(lambda: painted(g, dialog), f"the page of {heading} to be painted")
        g.take("HTML 대화 상자", heading, name, dialog)
        g.desktop("post", dialog, WM_CLOSE)
        g.wait(lambda: not posting_dialog(g, heading), f"the dialog {heading} to close")


def html_dialogs(g):
    article = g.top_level("IEFrame", demo.ARTICLE_TITLE)
    left, top, right, bottom = g.rect("class:SnabberToolBarCtrl_Class")
    middle = (top + bottom) // 2
    page = page_rect(g, article)
    g.desktop("drag", page[0] + 122, page[1] + 202, page[0] + 540, page[1] + 202, 12)
    # The posting pages are pictured once they report the clip they drew, as on the road; the
    # blog form, which takes no clip, once its page is painted.
    for x, heading, name, shows in (
            (demo.BAND_CONTENT, demo.SCRAP_FORM, "dialog-scrap",
             {"scrap": lambda v: v == "styled", "text": lambda v: "항구" in v}),
            (demo.BAND_ADDRESS, demo.NEW_POST_FORM, "dialog-new-post",
             {"scrap": lambda v: v == "url", "text": lambda v: demo.ARTICLE_TITLE in v}),
            (BAND_BLOG, "블로그 담기", "dialog-blog", None)):
        reports = shown_reports(g)
        # The band may answer the click only once the notifier has taken the clip: that the
        # dialog comes up is what counts.
        g.desktop("click", left + x, middle, check=False)
        dialog = g.wait(lambda: posting_dialog(g, heading), f"the dialog {heading}", seconds=60)
        if shows:
            g.wait(clip_shown(g, reports, shows), f"the clip in the dialog {heading}", seconds=60)
        g.wait(lambda: painted(g, dialog), f"the page of {heading} to be painted")
        g.take("HTML 대화 상자", heading, name, dialog, settle=True)
        if name == "dialog-scrap":
            box_dialogs(g, dialog)
        close_posting_dialog(g, dialog, heading, "messagebox-close-question" if name == "dialog-scrap" else None)


# --- the controls on the service's pages ---

def control_in_view(g, address, title):
    """A page with a control, scrolled to its end so that the whole control is on the screen."""
    g.open_browser(g.host + address)
    frame = g.wait(lambda: page_shown(g, title), f"the page {title}", seconds=60)
    control = g.wait(lambda: g.child(frame, "FwOleControl"), "the control's window", seconds=60)
    page = page_rect(g, frame)
    g.desktop("click", page[2] - 30, page[1] + 200)
    g.desktop("key", "End")
    time.sleep(1.0)
    return frame, control


def children(g, parent):
    """The visible direct children of a window, as (handle, class)."""
    rows, depth_of = [], None
    for depth, handle, _, cls, _, visible in g.windows():
        if handle == parent:
            depth_of = depth
            continue
        if depth_of is not None:
            if depth <= depth_of:
                break
            if depth == depth_of + 1 and visible:
                rows.append((handle, cls))
    return rows


def middle_of(g, handle):
    left, top, right, bottom = g.rect(handle)
    return (left + right) // 2, (top + bottom) // 2


def editor(g):
    frame, control = control_in_view(g, "/samples/editor.html", "사진 꾸미기")
    g.desktop("drop", *middle_of(g, control), os.path.join(demo.SAMPLES, "lighthouse.jpg"))
    g.wait(lambda: page_shown(g, "(사진 3장)"), "the editor with three pictures")
    g.take("사진 편집기", "편집기와 사진 세 장", "editor", frame, settle=True)
    # The palette's tabs: the column of buttons at the control's left edge.
    cleft = g.rect(control)[0]
    tabs = [h for h, cls in children(g, control) if cls == "ZuntBitmapButton" and g.rect(h)[0] == cleft]
    tabs.sort(key=lambda h: g.rect(h)[1])
    if len(tabs) < 6:
        raise StepFailed(f"the palette shows {len(tabs)} tabs")
    for number, tab in enumerate(tabs, 1):
        g.desktop("click", *middle_of(g, tab))
        time.sleep(0.5)
        g.take("사진 편집기", f"팔레트 {number}번째 탭", f"editor-tab-{number}", control, within=frame)
    g.close_window(frame)


def upload(g):
    frame, control = control_in_view(g, "/samples/upload.html", "사진 올리기")
    g.desktop("drop", *middle_of(g, control), *[os.path.join(demo.SAMPLES, n) for n in ("harbor.jpg", "market.jpg")])
    g.wait(lambda: page_shown(g, "사진 올리기 (사진 2장)"), "the page to list the two pictures")
    g.take("사진 올리기", "올리기 도구와 사진 두 장", "upload", frame, settle=True)
    g.close_window(frame)


# --- what the system shows only for a moment, held still; the updater and the uninstaller ---

def held_still(g, *args):
    """gallery_windows showing one window in the session; the new window once it is up."""
    before = {row[1] for row in g.windows()}
    program = subprocess.Popen([os.path.join(g.bin, "gallery_windows"), *map(str, args)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    g.held.append(program)

    def shown():
        for depth, handle, pid, _, _, visible in g.windows():
            if depth == 0 and visible and pid == program.pid and handle not in before:
                return handle
        return None
    return g.wait(shown, f"the window of gallery_windows {' '.join(map(str, args))}")


def let_go(g, handle):
    g.desktop("post", handle, WM_CLOSE)
    program = g.held.pop()
    program.wait(timeout=30)


def message_boxes(g):
    for lines in range(1, 5):
        box = held_still(g, "message", lines)
        g.take("메시지 상자", f"알림이의 메시지 상자, {lines}줄", f"messagebox-{lines}", box)
        let_go(g, box)


def progress_windows(g):
    for title, percent, text, name in (
            ("준트스내버 업데이트 중 ...", 0, PROGRESS_GATHERING, "progress-update-start"),
            ("준트스내버 업데이트 중 ...", 45, PROGRESS_FILE, "progress-update"),
            ("준트 스내버 삭제 중 ...", 80, PROGRESS_WAITING, "progress-uninstall")):
        window = held_still(g, "progress", title, percent, text)
        g.take("업데이트와 제거", f"{title} {percent}%", name, window)
        let_go(g, window)


def program_question(g, program, title, name):
    """A deliverable's first question, pictured and declined, and the notice that it gave up."""
    started = subprocess.Popen([g.installed(program)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    dialog = g.wait(lambda: g.window("#32770", title), f"the window of {program}", seconds=60)
    g.take("업데이트와 제거", f"{program}의 첫 창", name, dialog)
    g.desktop("post", dialog, WM_CLOSE)
    notice = g.wait(lambda: g.dialog_with("취소되었습니다") or started.poll() is not None,
                    f"{program} to give up")
    if isinstance(notice, str):
        g.take("업데이트와 제거", f"{program}: 취소 알림", name + "-declined", notice)
        g.desktop("post", notice, WM_CLOSE)
    started.wait(timeout=30)


def updater_and_uninstaller(g):
    progress_windows(g)
    program_question(g, "ZuntUpdater.exe", "ZuntSnabber Update", "updater")
    program_question(g, "ZuntUninst.exe", "준트스내버 제거", "uninstaller")


def guide_tip(g):
    """The mini bar's guide: opening the bar out with no browser on the screen shows it."""
    while g.window("IEFrame"):
        g.close_window(g.window("IEFrame"))
    mini = g.top_level("CZuntMiniSnabberWnd_Class")
    left, top, right, _ = g.rect(mini)
    if right - left >= MINI_BAR_OPEN_WIDTH:
        g.desktop("click", left + MINI_BAR_COLLAPSE[0], top + MINI_BAR_COLLAPSE[1])
        g.wait(lambda: g.rect(mini)[2] - g.rect(mini)[0] < MINI_BAR_OPEN_WIDTH, "the mini bar to collapse")
        left = g.rect(mini)[0]
    g.desktop("click", left + MINI_BAR_EXPAND[0], top + MINI_BAR_EXPAND[1])
    tip = g.wait(lambda: g.window("CZuntToolTipWnd_Class"), "the guide tip", seconds=10)
    g.take("패널", "미니 스내버의 안내 풍선", "guide-tip", tip)


def walk(g):
    g.part("알림이", lambda: notifier_signed_out(g))
    g.part("알림이 로그인 후", lambda: notifier_signed_in(g))
    g.part("메뉴", lambda: notifier_menus(g))
    g.part("환경 설정", lambda: options_sheet(g))
    g.part("툴바", lambda: band(g))
    g.part("HTML 대화 상자", lambda: html_dialogs(g))
    g.part("사진 편집기", lambda: editor(g))
    g.part("사진 올리기", lambda: upload(g))
    g.part("메시지 상자", lambda: message_boxes(g))
    g.part("업데이트와 제거", lambda: updater_and_uninstaller(g))
    g.part("안내 풍선", lambda: guide_tip(g))
    return all(error is None for *_, error in g.pictures)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--report", required=True)
    args = parser.parse_args()
    g = Gallery(args)
    ok = walk(g)
    g.check_pictures()
    ok = ok and all(error is None for *_, error in g.pictures)
    g.write_index()
    print(f"gallery: {len(g.pictures)} pictures in {os.path.join(g.report, 'index.html')}", flush=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
