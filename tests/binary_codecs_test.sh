#!/bin/bash
# The real binary's video codecs and its memory. Each container with each codec (--record-codec):
# written with the codec, read back with ffprobe, or refused with one line and status 2 before
# anything is written. The peak resident memory of a recording at the largest scale
# (--record-scale 16, 5120x3840; VP9's at 12, above which a WebM is AV1), short (30 frames), for
# every video coding and the GIF: at most a gigabyte, read from the kernel (GNU time's maximum
# resident set size, from wait4's rusage).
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

# VP9 codes frames up to 3840x2880 (scale 12) within a gigabyte: above that libvpx alone keeps more
# than that for a frame of the size, whatever its lookahead and threads. There a WebM is AV1, and
# VP9 asked for is refused, as is the AV1 WebM beside the advert shown at its pace.
refused() {  # refused NAME MESSAGE ARGS...
    local name=$1 message=$2
    shift 2
    timeout 30 "$bin" "$@" --record "$tmp/big.webm" >/dev/null 2>"$tmp/err" </dev/null
    local status=$?
    check "$name: status 2" test $status -eq 2
    check "$name: says why" grep -qxF "starlit-advert: $message" "$tmp/err"
    check "$name: nothing written" test ! -e "$tmp/big.webm"
}
refused "vp9 at scale 13" "--record-codec vp9: vp9 takes more than a gigabyte to code frames of 4160x3120: record at --record-scale 12 or less, or choose another codec" \
    --display none --fps 0 --frames 5 --record-scale 13 --record-codec vp9
refused "a webm at scale 16 shown at its pace" "--record-scale: a webm of 5120x3840 is coded in av1 (vp9 takes more than a gigabyte), which is coded slower than the advert runs: record it with --display none or --fps 0, or at --record-scale 12 or less" \
    --display terminal --frames 5 --record-scale 16

# The memory bound: 1 GB, in kilobytes as GNU time counts, at the largest scale of each coding
# (and of VP9).
bound=$((1024 * 1024))
for c in "a.gif - 16 -" "a.mp4 - 16 h264" "a.mp4 av1 16 av1" "a.webm av1 16 av1" "a.webm - 16 av1" "a.webm - 12 vp9"; do
    read -r file codec scale holds <<<"$c"
    args=(--display none --fps 0 --frames 30 --record-scale "$scale" --record "$tmp/$file")
    [ "$codec" = - ] || args+=(--record-codec "$codec")
    timeout 240 "$gnu_time" -f %M -o "$tmp/peak" "$bin" "${args[@]}" >/dev/null 2>"$tmp/err" </dev/null
    status=$?
    peak=$(tail -1 "$tmp/peak")
    echo "$file ${codec/-/default} at scale $scale: peak $peak KB"
    check "$file ${codec/-/default} at scale $scale: status 0" test $status -eq 0
    check "$file ${codec/-/default} at scale $scale: at most 1 GB resident" test "$peak" -le $bound
    [ "$holds" = - ] || check "$file ${codec/-/default} at scale $scale: the file holds $holds" test "$(codec_of "$tmp/$file")" = "$holds"
    rm -f "$tmp/$file"
done
finish
