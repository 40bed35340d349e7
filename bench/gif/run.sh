#!/usr/bin/env bash
# Times our gif2bmp against giflib's gif2rgb on the same two pictures in the same run, and checks that
# our bitmaps hold the very pixels that giflib and ImageMagick decode.
#   bench/gif/run.sh [BUILD_DIR] [RUNS]
# Needs ImageMagick's convert and giflib-tools' gif2rgb.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build}
runs=${2:-9}
for tool in convert gif2rgb; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install imagemagick giflib-tools)" >&2; exit 1; }
done
[ -d "$build_dir" ] || cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" -j4 --target gif2bmp >/dev/null
driver=$build_dir/bench/gif/gif2bmp

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "making the pictures..."
convert -size 2000x2000 -seed 7 plasma:fractal +dither -colors 256 "$work/square.gif"
convert -size 4000x3000 -seed 8 plasma:fractal +dither -colors 256 -interlace GIF "$work/interlaced.gif"

# Smaller ones only for the pixel check: the fewest colours, an odd width past any fixed row, few rows
# for the interlace passes.
convert -size 301x77 pattern:checkerboard -colors 2 "$work/two.gif"
convert -size 4099x5 -seed 9 plasma:fractal +dither -colors 16 "$work/wide.gif"
convert -size 33x3 -seed 10 plasma:fractal +dither -colors 64 -interlace GIF "$work/short.gif"

for name in square interlaced two wide short; do
  gif=$work/$name.gif
  "$driver" "$gif" "$work/$name.bmp" || { echo "$name: gif2bmp gave $?" >&2; exit 1; }
  gif2rgb -1 -o "$work/$name.rgb" "$gif"
  convert "$work/$name.bmp" -depth 8 rgb:"$work/$name.ours.rgb"
  convert "$gif" -depth 8 rgb:"$work/$name.magick.rgb"
  cmp -s "$work/$name.ours.rgb" "$work/$name.rgb" || { echo "$name: differs from giflib" >&2; exit 1; }
  cmp -s "$work/$name.ours.rgb" "$work/$name.magick.rgb" || { echo "$name: differs from ImageMagick" >&2; exit 1; }
  echo "$name: $(identify -format '%wx%h %[interlace]' "$gif"), same pixels as giflib and ImageMagick"
done

python3 - "$work" "$driver" "$runs" <<'PY'
import statistics, subprocess, sys, time
work, driver, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start
for name in ("square", "interlaced"):
    gif = f"{work}/{name}.gif"
    ours, giflib = [], []
    # Turn about, so both see the same machine load.
    for _ in range(runs):
        ours.append(seconds([driver, gif, f"{work}/{name}.bmp"]))
        giflib.append(seconds(["gif2rgb", "-1", "-o", f"{work}/{name}.rgb", gif]))
    ours, giflib = statistics.median(ours) * 1000, statistics.median(giflib) * 1000
    print(f"{name}: gif2bmp {ours:.1f} ms, gif2rgb {giflib:.1f} ms (medians of {runs}), ratio {ours / giflib:.2f}")
PY
