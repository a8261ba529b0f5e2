#!/usr/bin/env bash
# Draws the preview pages' pictures with ImageMagick: the header strip and its title, the spacer
# and the OK button. Run from this folder.
set -euo pipefail
bold=/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
top='#4a6fa5' bottom='#2f5288'

# The header's background: a 21-pixel strip the page repeats across.
convert -size 8x21 gradient:"$top"-"$bottom" pop_topbg.gif
# The header's title, on the same strip.
convert -size 100x21 gradient:"$top"-"$bottom" -font "$bold" -pointsize 12 -fill white \
    -gravity west -annotate +10+0 '미리보기' pop_txt02.gif
# A transparent 1 x 10 spacer.
convert -size 1x10 xc:none pop_no.gif && mv pop_no.gif no.gif
# The OK button: a rounded plate with its label, on the page's white so its edges stay smooth.
convert -size 58x22 xc:white -fill "$bottom" -draw 'roundrectangle 0,0 57,21 5,5' \
    -font "$bold" -pointsize 12 -fill white -gravity center -annotate +0+0 '확인' bt_ok.gif
