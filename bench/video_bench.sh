#!/bin/bash
# The video recordings against the ffmpeg command-line tool with the same encoder settings, and
# the start-up time against chafa showing one image. Medians, one machine, one run:
#   bench/video_bench.sh BUILD_DIR [FRAMES]
# BUILD_DIR holds starlit-advert and bench/starlit-video-frames (make bench builds both).
#
# Each encoding is ten seconds of the advert (700 frames) at the recordings' default 960x720:
# ours is `starlit-advert --display none --fps 0 --seed 1234.5 --frames 700 --record FILE`; the
# peer reads the same frames, exactly enlarged, as raw RGB (`starlit-video-frames 700 960 720 |
# ffmpeg -f rawvideo -pix_fmt rgb24 -s 960x720 -r 70 -i - -vf scale=...,format=yuv420p ...`).
# SSIM is ffmpeg's, of the decoded file against those exact frames, both in RGB. CPU is user +
# system seconds of the encoding process alone.
set -eu
build=$1
frames=${2:-700}
advert=$build/starlit-advert
source_frames=$build/bench/starlit-video-frames
for tool in ffmpeg ffprobe /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "video_bench: $tool is not installed (make bench installs it)"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
raw=(-f rawvideo -pix_fmt rgb24 -s 960x720 -r 70)
tags=(-color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709 -threads 4 -g 350)
to_yuv="scale=out_color_matrix=bt709:out_range=tv:flags=area+accurate_rnd,format=yuv420p"

ssim() {
    "$source_frames" "$frames" 960 720 |
        ffmpeg -nostdin -i "$1" "${raw[@]}" -i - -lavfi "[0:v]format=gbrp[a];[1:v]format=gbrp[b];[a][b]ssim" -f null - 2>&1 |
        sed -n 's/.*All:\([0-9.]*\).*/\1/p'
}
# row WHO SETTINGS FILE TIMEFILE: one line of the table.
row() {
    read -r wall user system <"$4"
    printf '| %s | %s | %s | %.4f | %.2f | %.1f |\n' "$1" "$2" "$(( $(stat -c %s "$3") / 1000 )) KB" "$(ssim "$3")" \
        "$(python3 -c "print($user + $system)")" "$wall"
}
peer() {  # peer NAME.EXT SETTINGS-TEXT ffmpeg-encoder-options...
    local out=$tmp/$1 text=$2
    shift 2
    "$source_frames" "$frames" 960 720 | /usr/bin/time -f "%e %U %S" -o "$tmp/time" \
        ffmpeg -nostdin -loglevel error -y "${raw[@]}" -i - -vf "$to_yuv" "${tags[@]}" "$@" "$out"
    row "ffmpeg" "$text" "$out" "$tmp/time"
}
ours() {  # ours NAME.EXT SETTINGS-TEXT [BINARY [WHO [OPTIONS...]]]
    local out=$tmp/$1
    /usr/bin/time -f "%e %U %S" -o "$tmp/time" "${3:-$advert}" --display none --fps 0 --seed 1234.5 --frames "$frames" \
        --record "$out" "${@:5}" >/dev/null
    row "${4:-starlit-advert}" "$2" "$out" "$tmp/time"
}

echo "Video: $frames frames at 960x720, $(nproc) CPUs ($(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1))"
echo
echo "| encoder | settings | size | SSIM | CPU s | wall s |"
echo "|---|---|---|---|---|---|"
ours advert.mp4 "H.264, x264 medium, CRF 18, tune animation"
peer x264-medium-18.mp4 "H.264, x264 medium, CRF 18, tune animation" -c:v libx264 -preset medium -crf 18 -tune animation
peer x264-slow-18.mp4 "H.264, x264 slow, CRF 18, tune animation" -c:v libx264 -preset slow -crf 18 -tune animation
peer x264-veryfast-18.mp4 "H.264, x264 veryfast, CRF 18, tune animation" -c:v libx264 -preset veryfast -crf 18 -tune animation
ours advert.webm "VP9, good, cpu-used 4, CRF 28"
vp9=(-c:v libvpx-vp9 -b:v 0 -row-mt 1)
for crf in 24 28 32 36; do
    peer "vp9-good4-$crf.webm" "VP9, good, cpu-used 4, CRF $crf" "${vp9[@]}" -deadline good -cpu-used 4 -crf "$crf"
done
peer vp9-good5-28.webm "VP9, good, cpu-used 5, CRF 28" "${vp9[@]}" -deadline good -cpu-used 5 -crf 28
peer vp9-rt6-32.webm "VP9, realtime, cpu-used 6, CRF 32" "${vp9[@]}" -deadline realtime -cpu-used 6 -crf 32
peer vp9-rt6-28.webm "VP9, realtime, cpu-used 6, CRF 28" "${vp9[@]}" -deadline realtime -cpu-used 6 -crf 28
ours advert-av1.webm "AV1, libaom cpu-used 6, CRF 35, row-mt" "$advert" starlit-advert --record-codec av1
aom=(-c:v libaom-av1 -b:v 0 -row-mt 1 -cpu-used 6)
for crf in 30 35 40; do
    peer "aom6-$crf.webm" "AV1, libaom cpu-used 6, CRF $crf, row-mt" "${aom[@]}" -crf "$crf"
done
ours advert-av1.mp4 "AV1 in MP4, libaom cpu-used 6, CRF 35, row-mt" "$advert" starlit-advert --record-codec av1

# Peak memory: the largest recordings (--record-scale 16, 5120x3840; VP9's largest, 12, 3840x2880,
# above which a WebM is AV1), 30 frames, the maximum resident set size of the process.
echo
echo "| recording, 30 frames | size | codec | peak resident MB |"
echo "|---|---|---|---|"
for c in "gif - 16" "mp4 - 16" "mp4 av1 16" "webm - 16" "webm av1 16" "webm vp9 12"; do
    read -r ext codec scale <<<"$c"
    extra=()
    [ "$codec" = - ] || extra=(--record-codec "$codec")
    /usr/bin/time -f "%M" -o "$tmp/peak" "$advert" --display none --fps 0 --frames 30 --record-scale "$scale" \
        --record "$tmp/big.$ext" "${extra[@]}" >/dev/null
    held=-
    [ "$ext" = gif ] || held=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$tmp/big.$ext")
    printf '| %s | %dx%d | %s | %d |\n' "$ext${extra[*]:+ ${extra[*]}}" $((320 * scale)) $((240 * scale)) "$held" \
        "$(( $(tail -1 "$tmp/peak") / 1024 ))"
    rm -f "$tmp/big.$ext"
done

# Start-up: to the end of the first frame, headless and in the terminal's way of drawing (neither
# maps the window system's module), against /bin/true (the dynamic loader and a process alone) and
# chafa drawing one image in the terminal's text (what one would otherwise run to see a picture
# there).
if command -v hyperfine >/dev/null; then
    echo
    "$source_frames" 1 960 720 >"$tmp/frame.rgb"
    ffmpeg -nostdin -loglevel error "${raw[@]}" -i "$tmp/frame.rgb" "$tmp/frame.png"
    commands=(/bin/true "$advert --display none --frames 1" "$advert --display none --frames 1 --terminal-graphics blocks")
    [ -n "${BEFORE:-}" ] && commands+=("$BEFORE --display none --frames 1")
    command -v chafa >/dev/null && commands+=("chafa --format symbols --size 80x24 $tmp/frame.png")
    hyperfine -N --warmup 5 --runs 100 --export-json "$tmp/startup.json" "${commands[@]}" >/dev/null
    python3 - "$tmp/startup.json" <<'PY'
import json, sys
print("| start-up (median of 100) | ms |\n|---|---|")
for r in json.load(open(sys.argv[1]))["results"]:
    command = " ".join(word.split("/")[-1] for word in r["command"].split())
    print("| `%s` | %.1f |" % (command, r["median"] * 1000))
PY
fi
