#!/usr/bin/env bash
# Fails when a header of a third-party library that the platform layer stands in for is
# included outside the files allowed to see it: platform/, the sound library's device and
# decoder files, tools/, tests/ and bench/. Engine code calls platform/ instead.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# GTK, GDK, FreeType, fontconfig, OpenAL, FFmpeg, libjpeg, libpng, vorbis, sndfile, samplerate.
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*(<(gtk|gdk|gdk-pixbuf|freetype|freetype2|fontconfig|AL|libavcodec|libavformat|libavutil|libswscale|libswresample|libavfilter|libavdevice|vorbis|ogg)/|<(ft2build|jpeglib|jerror|jconfig|jmorecfg|turbojpeg|png|pngconf|sndfile|samplerate)\.(h|hh)>|FT_[A-Z0-9_]+_H)'

allowed() {
  case "$1" in
    platform/* | tools/* | tests/* | bench/*) return 0 ;;
    sound/openal_device.cpp | sound/sound_source.cpp | sound/wave_converter.cpp) return 0 ;;
  esac
  return 1
}

status=0
while IFS= read -r -d '' file; do
  file=${file#./}
  allowed "$file" && continue
  if hits=$(grep -nE "$pattern" "$file"); then
    while IFS= read -r hit; do
      echo "$file:$hit: third-party header outside the platform layer" >&2
    done <<<"$hits"
    status=1
  fi
done < <(find . -path ./build -prune -o -path ./.git -prune -o \
              \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.c' \) -print0)
exit $status
