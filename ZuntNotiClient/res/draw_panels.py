#!/usr/bin/env python3
"""Draws the pictures of the notifier's panels in the main window's palette: the box tree's
icons (14 x 12), new-post mark (9 x 9) and group line, the comment panel's refresh button and
header line, the mini bar (227 x 26) with its buttons and menu pictures (17 x 16), the guide
tip's two balloons (85 x 46) and its text (75 x 26), and the billboard (280 x 148) with its
empty state, notice icon and two buttons. Run by hand from this folder after
draw_main_window.py (the refresh button sits on its signed-in background); the PNG files it
writes are kept. Needs ImageMagick's convert and the NanumGothic fonts (fonts-nanum).

Buttons are strips of three parts (normal, hover, pressed), each drawn over the crop of the
background it sits on, as the main window's are."""

import os

from draw_main_window import (ACCENT, BODY, BOLD, HEAD_BOTTOM, HEAD_ROWS, HEAD_TOP, MUTED, PANEL,
                              PANEL_BORDER, REGULAR, TEXT, TMP, convert, finish, label_button, strip)

PURPLE = "#6E51AD"
GROUP_LINE = "#D9CEEC"
TIP_FACE, TIP_BORDER, TIP_TEXT = "#FFF9DC", "#C9A646", "#4A3B10"


def icon(path, w, h, ops, scale=4):
    """Drawn four times larger and scaled down, so the small shapes are smooth."""
    convert("-size", f"{w * scale}x{h * scale}", "xc:none", *ops, "-resize", f"{w}x{h}", path)
    finish(path)


def tree_icons():
    box = ["-fill", "#4C80C4", "-stroke", "#2F5D9A", "-strokewidth", "3",
           "-draw", "roundrectangle 4,10 52,44 5,5", "-fill", "#DCE8F8", "-stroke", "none",
           "-draw", "rectangle 6,12 50,20", "-fill", "#2F5D9A", "-draw", "rectangle 22,22 34,28"]
    icon("tree_box.png", 14, 12, box)                                                   # 329

    def linked(colour):
        return ["-fill", "#FFFFFF", "-stroke", colour, "-strokewidth", "4",
                "-draw", "roundrectangle 4,6 40,42 6,6",
                "-fill", "none", "-draw", "circle 44,34 44,24", "-draw", "circle 30,34 30,24"]
    icon("tree_linked.png", 14, 12, linked(PURPLE))                                     # 3118
    icon("tree_linked_new.png", 14, 12, linked(PURPLE) + [
        "-fill", ACCENT, "-stroke", "#FFFFFF", "-strokewidth", "3", "-draw", "circle 44,12 44,2"])  # 3119
    icon("tree_placeholder.png", 14, 12, ["-fill", "none", "-stroke", "#B0B8C6", "-strokewidth", "4",
                                          "-draw", "circle 28,24 28,8", "-draw", "line 20,24 36,24"])  # 3123
    icon("tree_new_mark.png", 9, 9, ["-fill", ACCENT, "-stroke", "none", "-draw", "circle 18,18 18,1",
                                     "-fill", "#FFFFFF", "-draw", "polygon 11,27 11,9 15,9 22,20 22,9 26,9 26,27 22,27 15,16 15,27"])  # 331
    convert("-size", "232x1", f"xc:{GROUP_LINE}", "tree_group_line.png")              # 3121
    finish("tree_group_line.png")


def comment_panel():
    convert("-size", "256x1", f"xc:{PANEL_BORDER}", "comment_header_line.png")         # 3120
    finish("comment_header_line.png")
    # The panel's origin is (12, 156) in the main window; the button at (190, 5) in it.
    strip("button_refresh.png", "main_signed_in.png", 202, 161, 56, 18, label_button("새로고침", 56, 18))  # 3107


def mini_bar():
    bg = "mini_background.png"
    convert("-size", "227x26", "xc:none",
            "(", "-size", "227x26", f"gradient:{HEAD_BOTTOM}-{HEAD_TOP}", ")", "-compose", "over", "-composite",
            "-fill", "none", "-stroke", "#1F4478", "-draw", "roundrectangle 0.5,0.5 226.5,25.5 5,5",
            "-stroke", "#FFFFFF40", "-draw", "line 3,1.5 223,1.5",
            # The grip on the left end and the seams of the button groups.
            "-stroke", "#FFFFFF60", "-draw", "line 6,8 6,18", "-draw", "line 9,8 9,18",
            "-stroke", "#1F447880", "-draw", "line 71.5,5 71.5,21", "-draw", "line 182.5,5 182.5,21",
            bg)
    # Rounded corners: the four corner pixels transparent, matching the window's shape.
    convert(bg, "-alpha", "set", "-fill", "none", "-draw", "color 0,0 point", "-draw", "color 0,25 point",
            "-draw", "color 226,0 point", "-draw", "color 226,25 point", bg)
    finish(bg)
    faces = [None, "#FFFFFF38", "#00000038"]

    def glyph(w, h, glyph_ops):
        def ops(state):
            o = []
            if faces[state]:
                o += ["-fill", faces[state], "-stroke", "none", "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} 3,3"]
            return o + ["-stroke", "#FFFFFF", "-strokewidth", "1.4", "-fill", "none"] + glyph_ops
        return ops

    def label(w, h, text):
        def ops(state):
            o = []
            if faces[state]:
                o += ["-fill", faces[state], "-stroke", "none", "-draw", f"roundrectangle 0,0 {w - 1},{h - 1} 3,3"]
            return o + ["-stroke", "none", "-fill", "#FFFFFF", "-font", BOLD, "-pointsize", "11",
                        "-gravity", "center", "-annotate", f"+0+{1 if state == 2 else 0}", text, "-gravity", "northwest"]
        return ops

    strip("mini_home.png", bg, 16, 8, 30, 12, label(30, 12, "준트"))                              # 3139
    strip("mini_collapse.png", bg, 51, 0, 20, 26, glyph(20, 26, ["-draw", "polyline 12,8 7,13 12,18"]))   # 3132
    strip("mini_expand.png", bg, 51, 0, 20, 26, glyph(20, 26, ["-draw", "polyline 8,8 13,13 8,18"]))      # 3133
    # The selection: lines of text with the middle one marked.
    strip("mini_selection.png", bg, 73, 5, 22, 16, glyph(22, 16, [
        "-draw", "line 4,4 18,4", "-draw", "line 4,12 14,12", "-stroke", "#FFD27A", "-strokewidth", "3",
        "-draw", "line 4,8 18,8"]))                                                                  # 3134
    # Click capture: a frame with a pointer; drag capture: a dashed frame.
    strip("mini_click_capture.png", bg, 95, 6, 17, 15, glyph(17, 15, [
        "-draw", "rectangle 2.5,2.5 12.5,10.5", "-fill", "#FFFFFF", "-stroke", "none",
        "-draw", "polygon 9,7 9,14 11,12 13,15 14,14 12,11 15,11"]))                                  # 3135
    strip("mini_drag_capture.png", bg, 95, 6, 17, 15, glyph(17, 15, [
        "-draw", "stroke-dasharray 2 2 rectangle 2.5,2.5 14.5,12.5"]))                         # 3148
    strip("mini_arrow.png", bg, 112, 4, 12, 18, glyph(12, 18, [
        "-fill", "#FFFFFF", "-stroke", "none", "-draw", "polygon 3,8 9,8 6,11.5"]))                  # 3130
    strip("mini_blog.png", bg, 126, 5, 22, 16, label(22, 16, "B"))                                   # 3136
    # The page address: a small globe.
    strip("mini_address.png", bg, 148, 5, 22, 16, glyph(22, 16, [
        "-draw", "circle 11,8 11,2.5", "-draw", "line 5.5,8 16.5,8", "-draw", "ellipse 11,8 2.5,5.5 0,360"]))  # 3137
    strip("mini_new_post.png", bg, 185, 5, 36, 16, label(36, 16, "글쓰기"))                          # 3138

    def menu_picture(path, ops):
        convert("-size", "68x64", "xc:none", *ops, "-resize", "17x16", path)
        finish(path)
    menu_picture("menu_click_capture.png", ["-fill", "none", "-stroke", HEAD_TOP, "-strokewidth", "5",
                                            "-draw", "rectangle 6,8 48,44", "-fill", ACCENT, "-stroke", "none",
                                            "-draw", "polygon 34,28 34,60 42,52 50,62 56,58 48,48 60,46"])  # 3144
    menu_picture("menu_drag_capture.png", ["-fill", "none", "-stroke", HEAD_TOP, "-strokewidth", "5",
                                           "-draw", "stroke-dasharray 8 6 rectangle 6,8 60,54"])    # 3145


def tip():
    def balloon(path, above):
        # Drawn at four times the size: the body, the tail, then the tail's face once more over
        # the body's edge, so the two read as one outline.
        body = "roundrectangle 2,2 338,146 22,22" if above else "roundrectangle 2,38 338,182 22,22"
        tail = "polygon 80,142 136,142 108,180" if above else "polygon 80,42 136,42 108,4"
        seam = "polygon 86,136 130,136 108,170" if above else "polygon 86,48 130,48 108,14"
        convert("-size", "340x184", "xc:none", "-fill", TIP_FACE, "-stroke", TIP_BORDER, "-strokewidth", "4",
                "-draw", tail, "-draw", body, "-stroke", "none", "-draw", seam, "-resize", "85x46", path)
        finish(path)
    balloon("tip_above.png", True)                                                                   # 3141
    balloon("tip_below.png", False)                                                                  # 3140
    convert("-size", "75x26", "xc:none", "-fill", TIP_TEXT, "-font", BOLD, "-pointsize", "10",
            "-gravity", "center", "-annotate", "+0-6", "브라우저를 먼저", "-annotate", "+0+6", "열어 주세요",
            "tip_text.png")                                                                          # 3157
    finish("tip_text.png")


def board():
    bg = "board_background.png"
    convert("-size", "280x148", f"xc:{BODY}",
            "(", "-size", f"280x{HEAD_ROWS}", f"gradient:{HEAD_TOP}-{HEAD_BOTTOM}", ")", "-geometry", "+0+0",
            "-composite", "-fill", "#FFFFFF", "-font", BOLD, "-pointsize", "12", "-annotate", "+10+15", "전광판",
            "-fill", "#DCE8F8", "-stroke", "none", "-draw", f"line 0,{HEAD_ROWS} 279,{HEAD_ROWS}",
            "-fill", MUTED, "-font", REGULAR, "-pointsize", "11", "-annotate", "+10+41", "새 소식",
            "-fill", PANEL, "-stroke", PANEL_BORDER, "-draw", "roundrectangle 4.5,48.5 275.5,143.5 5,5",
            "-stroke", "#1F4478", "-fill", "none", "-draw", "roundrectangle 0.5,0.5 279.5,147.5 4,4",
            bg)
    convert(bg, "-alpha", "set", "-fill", "none", "-draw", "color 0,0 point", "-draw", "color 279,0 point",
            "-draw", "color 0,147 point", "-draw", "color 279,147 point", bg)
    finish(bg)
    convert("-size", "268x92", f"xc:{PANEL}", "-fill", "#C8D3E4", "-stroke", "none",
            "-draw", "path 'M 134,22 C 126,22 124,29 124,36 L 120,45 L 148,45 L 144,36 C 144,29 142,22 134,22 Z'",
            "-draw", "circle 134,49 134,46",
            "-fill", MUTED, "-font", REGULAR, "-pointsize", "11", "-gravity", "north", "-annotate", "+0+60",
            "새 소식이 오면 여기에 보여 드려요", "board_empty.png")                                     # 0xc1e
    finish("board_empty.png")
    icon("board_icon.png", 14, 14, ["-fill", ACCENT, "-stroke", "none", "-draw", "roundrectangle 2,4 54,40 10,10",
                                    "-draw", "polygon 12,38 26,38 10,52", "-fill", "#FFFFFF",
                                    "-draw", "circle 16,22 16,18", "-draw", "circle 28,22 28,18",
                                    "-draw", "circle 40,22 40,18"])                                   # 0x14a
    strip("button_board_marked.png", bg, 173, 28, 60, 18, label_button("새 글 보기", 60, 18))         # 3106
    # On the same row as its neighbour, and wide enough for its label.
    strip("button_board_clear.png", bg, 237, 28, 38, 18, label_button("비우기", 38, 18))              # 3108


def main():
    os.makedirs(TMP, exist_ok=True)
    tree_icons()
    comment_panel()
    mini_bar()
    tip()
    board()


if __name__ == "__main__":
    main()
