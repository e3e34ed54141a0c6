#!/bin/sh
# Draws the README's pictures into a folder (make docs-media: docs/): a few seconds of the advert
# as a GIF at 4:3, as the window shows it, one frame as a PNG, and the advert in text-only terminals
# of four sizes. The same program gives the same bytes every time: ImageMagick is told to leave out
# its date and time chunks.
#
#   make-docs-media.sh PROGRAM CELLS_PICTURE FOLDER SCRATCH
set -eu
program=$1
cells_picture=$2
out=$3
scratch=$4
tools=$(dirname "$0")
keep_no_time="-define png:exclude-chunks=date,time"

# The frame is picked by the palette: the logo is drawn in base_colour to base_colour + 5, and
# base_colour steps up by one every 15 frames from 32. The palette's first brightness block, 32 to
# 103, is the brightest, and its first 24 entries the most saturated: with base_colour 48 the logo
# shows entries 48 to 53, at frame 15 x (48 - 32) = 240, once the first message (frame 200) has
# arrived.
still_frame=$((15 * (48 - 32)))
"$program" --display none --fps 0 --seed 1234.5 --frames 320 --record "$out/advert.gif" >/dev/null
"$program" --display none --fps 0 --seed 1234.5 --frames $still_frame --screenshot "$scratch/frame.png" >/dev/null
convert "$scratch/frame.png" $keep_no_time -filter point -resize '960x720!' "$out/frame.png"

# The terminals: the program run in a pseudo-terminal of each size until frame 240 (the first
# message on its line), what it wrote captured and drawn cell by cell as a terminal draws the cells.
for size in 80x24 120x40 160x50 320x100; do
    python3 "$tools/fake-terminal.py" --size "$size" --capture "$scratch/terminal-$size.bytes" -- \
        "$program" --display terminal --terminal-graphics auto --seed 1234.5 --frames 240 >/dev/null
    "$cells_picture" "$scratch/terminal-$size.bytes" "${size%x*}" "${size#*x}" "$scratch/terminal-$size.ppm"
    convert "$scratch/terminal-$size.ppm" $keep_no_time "$out/terminal-$size.png"
done
