#!/usr/bin/env bash
# Makes the live-stream fixture of the box simulator: 2.88 seconds of a test
# picture (MPEG-2, 720x576, 16:9, 25 fps, a key frame every 12 frames, about
# half a second, as broadcasts have) with two MPEG audio tracks (440 Hz
# "deu", 880 Hz "eng", stereo, 48 kHz) in an MPEG transport stream whose PIDs
# are the ones the simulated box announces: video 0x64 (100), audio 0x65 (101)
# and 0x66 (102), PMT 0x68 (104); service 0x6dca on transport stream 0x0441 of
# network 0x0001. The simulator loops the file, so its length is a whole number
# of video frames (72: six groups of pictures) and audio frames (120).
#
# Run by hand: it needs ffmpeg, which building and testing do not; the file
# it makes is committed. Usage: scripts/make-fixture-ts.sh [output file]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$top/tests/boxsim/fixture/live.ts"}

ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=720x576:rate=25:duration=2.88" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2.88" \
  -f lavfi -i "sine=frequency=880:sample_rate=48000:duration=2.88" \
  -map 0:v -map 1:a -map 2:a \
  -c:v mpeg2video -pix_fmt yuv420p -b:v 300k -maxrate 600k -bufsize 240k \
  -g 12 -bf 2 -aspect 16:9 \
  -c:a mp2 -b:a 128k -ac 2 \
  -metadata:s:a:0 language=deu -metadata:s:a:1 language=eng \
  -mpegts_transport_stream_id 0x0441 -mpegts_original_network_id 0x0001 \
  -mpegts_service_id 0x6dca -mpegts_pmt_start_pid 0x68 -mpegts_start_pid 0x64 \
  -metadata service_name="Lumi Eins" -metadata service_provider="Lumivo" \
  -flags +bitexact -fflags +bitexact \
  -f mpegts "$out"
