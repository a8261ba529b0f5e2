#!/usr/bin/env python3
"""Draws the pictures of the notifier's message box: the four backgrounds (a rounded panel with
a caption band, one accent colour per kind), the button strips (normal, hover, pressed side by
side, each with its Korean label) and the close button. Run by hand from this folder; the PNG
files it writes are kept. Needs ImageMagick's convert and the NanumGothic fonts (fonts-nanum).

Button pictures keep alpha 0 or 255 only (a button has no background to erase to); the
backgrounds' edges are smooth, and their shape is cut where alpha passes 192."""

import subprocess

FONT = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"

# Background: 300 x 130, the caption band 24 high.
WIDTH, HEIGHT, BAND = 300, 130, 24
KINDS = {  # file: (band top, band bottom, border)
    "msgbox_kind0.png": ("#3F6FB6", "#6A97D8", "#2B4F86"),  # information: blue
    "msgbox_kind1.png": ("#3E8E5A", "#67B47F", "#2A6640"),  # sign-in: green
    "msgbox_kind2.png": ("#C4762B", "#E29A52", "#8E521B"),  # question: orange
    "msgbox_kind3.png": ("#6A5A9E", "#8F7FC2", "#4A3E74"),  # update: violet
}

BUTTON_W, BUTTON_H = 69, 22
BUTTONS = {  # file: label
    "msgbox_ok.png": "확인",
    "msgbox_cancel.png": "취소",
    "msgbox_yes.png": "예",
    "msgbox_no.png": "아니오",
    "msgbox_retry.png": "다시 입력",
    "msgbox_join.png": "회원 가입",
}
# Per state: face top, face bottom, border, text.
STATES = [("#FDFDFD", "#E4E7EC", "#7D8796", "#1E2633"),
          ("#FFFFFF", "#D6E6FA", "#4F7FC4", "#12345E"),
          ("#CBD9EC", "#E9F0F9", "#3B6198", "#12345E")]


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def background(path, top, bottom, border):
    convert("-size", f"{WIDTH}x{HEIGHT}", "xc:none",
            "-fill", "#F9F8F7", "-stroke", border, "-strokewidth", "1",
            "-draw", f"roundrectangle 0.5,0.5 {WIDTH - 1.5},{HEIGHT - 1.5} 9,9",
            "(", "-size", f"{WIDTH - 2}x{BAND}", f"gradient:{top}-{bottom}", ")",
            "-geometry", "+1+1", "-compose", "src-atop", "-composite",
            "-compose", "over", "-fill", "none", "-stroke", border,
            "-draw", f"roundrectangle 0.5,0.5 {WIDTH - 1.5},{HEIGHT - 1.5} 9,9",
            "-stroke", "#D9D6D2", "-draw", f"line 12,{HEIGHT - 50} {WIDTH - 13},{HEIGHT - 50}",
            path)


def button_part(label, state, out):
    top, bottom, border, text = STATES[state]
    convert("-size", f"{BUTTON_W}x{BUTTON_H}", f"gradient:{top}-{bottom}",
            "(", "-size", f"{BUTTON_W}x{BUTTON_H}", "xc:black", "-fill", "white",
            "-draw", f"roundrectangle 0,0 {BUTTON_W - 1},{BUTTON_H - 1} 3,3", ")",
            "-alpha", "off", "-compose", "copy-opacity", "-composite", "-compose", "over",
            "-fill", "none", "-stroke", border, "-draw", f"roundrectangle 0,0 {BUTTON_W - 1},{BUTTON_H - 1} 3,3",
            "-stroke", "none", "-fill", text, "-font", FONT, "-pointsize", "12", "-gravity", "center",
            "-annotate", f"+0+{1 if state == 2 else 0}", label,
            "-channel", "A", "-threshold", "50%", "+channel", out)


def button(path, label):
    parts = [f"/tmp/zunt-part-{i}.png" for i in range(3)]
    for state, part in enumerate(parts):
        button_part(label, state, part)
    convert(*parts, "+append", path)


def close_button(path):
    parts = [f"/tmp/zunt-close-{i}.png" for i in range(3)]
    faces = ["#FFFFFF00", "#FFFFFF55", "#00000033"]
    for state, part in enumerate(parts):
        convert("-size", "15x15", "xc:none", "-fill", faces[state], "-draw", "roundrectangle 0,0 14,14 3,3",
                "-stroke", "white", "-strokewidth", "2", "-draw", "line 4,4 10,10", "-draw", "line 10,4 4,10",
                "-channel", "A", "-threshold", "40%", "+channel", part)
    convert(*parts, "+append", path)


if __name__ == "__main__":
    for name, colours in KINDS.items():
        background(name, *colours)
    for name, label in BUTTONS.items():
        button(name, label)
    close_button("msgbox_close.png")
