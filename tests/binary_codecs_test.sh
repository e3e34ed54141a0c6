#!/bin/bash
# The real binary's video codecs and its memory. Each container with each codec (--record-codec):
# written with the codec, read back with ffprobe, or refused with one line and status 2 before
# anything is written. The peak resident memory of a recording at the largest scale
# (--record-scale 16, 5120x3840; VP9's at 12), short (30 frames), for every video coding and the
# GIF: at most a gigabyte, read from the kernel (GNU time's maximum resident set size, from
# wait4's rusage).
set -u
bin=$1
source "$(dirname "$0")/lib.sh"
require ffprobe
test_folder
gnu_time=/usr/bin/time
[ -x "$gnu_time" ] || { echo "skipped: GNU time is not installed (make test installs it)"; exit 77; }

# ffprobe's name for the file's video codec.
codec_of() { ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$1"; }

# file codec: what the file holds, or "refused: MESSAGE" (status 2, nothing written).
cases=(
    "a.mp4 -        h264"
    "a.mp4 h264     h264"
    "a.mp4 av1      av1"
    "a.mp4 vp9      refused: --record-codec vp9: a mp4 takes h264 or av1"
    "a.webm -       vp9"
    "a.webm vp9     vp9"
    "a.webm av1     av1"
    "a.webm h264    refused: --record-codec h264: a webm takes vp9 or av1"
    "a.gif vp9      refused: --record-codec vp9: the recording is a gif, not a video (mp4 or webm)"
)
for c in "${cases[@]}"; do
    read -r file codec expected <<<"$c"
    mkdir "$tmp/rec"
    args=(--display none --fps 0 --frames 30 --record-scale 1 --record "$tmp/rec/$file")
    [ "$codec" = - ] || args+=(--record-codec "$codec")
    timeout 120 "$bin" "${args[@]}" >/dev/null 2>"$tmp/err" </dev/null
    status=$?
    if [ "${expected%%:*}" = refused ]; then
        check "$file with $codec: status 2" test $status -eq 2
        check "$file with $codec: says why" grep -qxF "starlit-advert: ${expected#refused: }" "$tmp/err"
        check "$file with $codec: nothing written" test -z "$(ls -A "$tmp/rec")"
    else
        check "$file with $codec: status 0" test $status -eq 0
        check "$file with $codec: the file holds $expected" test "$(codec_of "$tmp/rec/$file")" = "$expected"
    fi
    cat "$tmp/err"
    rm -rf "$tmp/rec"
done

# AV1 is coded slower than the advert runs: refused beside the advert shown at its pace, taken
# unpaced or with nothing shown.
timeout 30 "$bin" --display terminal --frames 30 --record "$tmp/a.webm" --record-codec av1 >/dev/null 2>"$tmp/err" </dev/null
status=$?
check "av1 shown at its pace: status 2" test $status -eq 2
check "av1 shown at its pace: says why" grep -q "^starlit-advert: --record-codec av1 is coded slower than the advert runs" "$tmp/err"
check "av1 shown at its pace: nothing written" test ! -e "$tmp/a.webm"

# The memory bound: 1 GB, in kilobytes as GNU time counts. VP9 is held to it up to scale 12
# (3840x2880): above that libvpx alone keeps more than that for a frame of the size, whatever its
# lookahead and threads.
bound=$((1024 * 1024))
for c in "a.gif - 16" "a.mp4 - 16" "a.mp4 av1 16" "a.webm av1 16" "a.webm - 12"; do
    read -r file codec scale <<<"$c"
    args=(--display none --fps 0 --frames 30 --record-scale "$scale" --record "$tmp/$file")
    [ "$codec" = - ] || args+=(--record-codec "$codec")
    timeout 240 "$gnu_time" -f %M -o "$tmp/peak" "$bin" "${args[@]}" >/dev/null 2>"$tmp/err" </dev/null
    status=$?
    peak=$(tail -1 "$tmp/peak")
    echo "$file ${codec/-/default} at scale $scale: peak $peak KB"
    check "$file ${codec/-/default} at scale $scale: status 0" test $status -eq 0
    check "$file ${codec/-/default} at scale $scale: at most 1 GB resident" test "$peak" -le $bound
    rm -f "$tmp/$file"
done
finish
